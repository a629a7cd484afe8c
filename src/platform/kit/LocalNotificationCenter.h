#pragma once

#include "platform/kit/LocalNotification.h"

#include <QList>
#include <QObject>

// The application's local notifications: presented ones stay in the list (as the desktop shows
// them) until the application cancels them.
class LocalNotificationCenter : public QObject {
    Q_OBJECT
public:
    static LocalNotificationCenter& shared();

    void presentLocalNotificationNow(const LocalNotification& notification);
    void cancelAllLocalNotifications();
    [[nodiscard]] const QList<LocalNotification>& localNotifications() const { return notifications; }

Q_SIGNALS:
    void presented(const LocalNotification& notification);
    void cancelledAll();

private:
    QList<LocalNotification> notifications;
};
