#pragma once

#include "platform/kit/LocalNotification.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class DesktopNotifier;

// The application's local notifications: presented ones stay in the list until the application
// cancels them. Each is also shown on the desktop (a notification bubble where a D-Bus session bus
// has a notification service, and its sound), and cancelling closes those bubbles.
class LocalNotificationCenter : public QObject {
    Q_OBJECT
public:
    static LocalNotificationCenter& shared();

    // A center showing its notifications on the session bus, or on the D-Bus connection named
    // busConnectionName.
    explicit LocalNotificationCenter(const QString& busConnectionName = {});
    ~LocalNotificationCenter() override;

    void presentLocalNotificationNow(const LocalNotification& notification);
    void cancelAllLocalNotifications();
    [[nodiscard]] const QList<LocalNotification>& localNotifications() const { return notifications; }

    // The desktop side, made at the first notification; nullptr before that or without an application.
    [[nodiscard]] DesktopNotifier* desktopNotifier() const;

Q_SIGNALS:
    void presented(const LocalNotification& notification);
    void cancelledAll();
    // A presented notification that the desktop could not show (no bus, no notification service).
    void notShown(const LocalNotification& notification);

private:
    QList<LocalNotification> notifications;
    QString busConnectionName;
    // A child of the application object: its D-Bus calls and sounds end with the application, not
    // with this center, which as shared() outlives it.
    QPointer<DesktopNotifier> desktop;
};
