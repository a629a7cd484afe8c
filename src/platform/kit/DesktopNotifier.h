#pragma once

#include "platform/kit/LocalNotification.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class SystemSound;

// Shows local notifications on the desktop: a bubble through the freedesktop notification
// service on D-Bus, and the notification's sound, which such a service cannot reach in our
// resources. Nothing here waits for the bus: Notify goes out asynchronously and the ids the service
// answers are kept so closeAll() can take those bubbles down again. Without a bus or a service
// there is no bubble (one line logged, once) and notShown() tells the one who raised it, so that
// it can tell the rider another way; the sound plays all the same.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // On the D-Bus connection named busConnectionName, or the session bus when it is empty. The
    // connection is looked up at the first notification, not here.
    explicit DesktopNotifier(const QString& busConnectionName = {}, QObject* parent = nullptr);
    ~DesktopNotifier() override;

    void notify(const LocalNotification& notification);
    // Closes every bubble shown since the last call, including those whose id is still on its way.
    void closeAll();

    // Ids the service answered for the bubbles shown since the last closeAll(), oldest first.
    [[nodiscard]] const QList<uint>& shownIds() const { return shownNotificationIds; }
    // The sound made for a soundName such as "alarm.wav", or nullptr when none was (no such sound).
    [[nodiscard]] const SystemSound* sound(const QString& soundName) const;

Q_SIGNALS:
    // No bubble came up for this notification: no bus, no service, or no answer in time.
    void notShown(const LocalNotification& notification);

private:
    [[nodiscard]] QDBusConnection bus() const;
    void showBubble(const LocalNotification& notification, const QString& summary, const QString& body);
    void closeBubble(uint id);
    void playSound(const QString& soundName);
    void reportUnavailable(const QString& reason);

    QString busConnectionName;
    QList<uint> shownNotificationIds;
    // Raised by closeAll(): an id answered to a Notify sent before the raise is closed on arrival.
    quint64 closeRound = 0;
    bool noBus = false;
    bool reported = false;
    // Made on first use and kept: a sound plays on after play() returns.
    std::map<QString, std::unique_ptr<SystemSound>> sounds;
};
