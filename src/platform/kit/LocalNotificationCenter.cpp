#include "platform/kit/LocalNotificationCenter.h"

LocalNotificationCenter& LocalNotificationCenter::shared()
{
    static LocalNotificationCenter center;
    return center;
}

void LocalNotificationCenter::presentLocalNotificationNow(const LocalNotification& notification)
{
    notifications.append(notification);
    Q_EMIT presented(notification);
}

void LocalNotificationCenter::cancelAllLocalNotifications()
{
    if (notifications.isEmpty())
        return;
    notifications.clear();
    Q_EMIT cancelledAll();
}
