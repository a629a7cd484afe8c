#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// A notification the application raises for the rider while it is not in front.
class LocalNotification {
public:
    QDateTime fireDate;
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    // Calendar unit of the repeat (16 = a day), 0 for none.
    qint64 repeatInterval = 0;
    QString soundName;
    QString alertBody;
};
