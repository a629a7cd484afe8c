/*
 * Keeps presented notifications in a list and forwards each to a desktop notifier made on first
 * use; shared() returns one function-local static center.
 */
#include "platform/kit/LocalNotificationCenter.h"

#include "platform/kit/DesktopNotifier.h"

#include <QCoreApplication>

LocalNotificationCenter& LocalNotificationCenter::shared()
{
    static LocalNotificationCenter center;
    return center;
}

LocalNotificationCenter::LocalNotificationCenter(const QString& busConnectionName)
    : busConnectionName(busConnectionName)
{
}

// The guarded pointer is null if the application already destroyed the notifier, so only a live
// one is deleted here.
LocalNotificationCenter::~LocalNotificationCenter() { delete desktop.data(); }

void LocalNotificationCenter::presentLocalNotificationNow(const LocalNotification& notification)
{
    notifications.append(notification);
    if (!desktop && QCoreApplication::instance()) {
        desktop = new DesktopNotifier(busConnectionName, QCoreApplication::instance());
        connect(desktop, &DesktopNotifier::notShown, this, &LocalNotificationCenter::notShown);
    }
    if (desktop)
        desktop->notify(notification);
    Q_EMIT presented(notification);
}

void LocalNotificationCenter::cancelAllLocalNotifications()
{
    // With nothing presented, no bubbles are closed and cancelledAll is not emitted.
    if (notifications.isEmpty())
        return;
    notifications.clear();
    if (desktop)
        desktop->closeAll();
    Q_EMIT cancelledAll();
}

DesktopNotifier* LocalNotificationCenter::desktopNotifier() const
{
    return desktop;
}
