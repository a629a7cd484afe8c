#pragma once

#include <QPointF>
#include <QString>

// One approaching bus, or one line at a station with its next bus.
class BusInfo {
public:
    QString busId;
    qint32 cost = 0; // minutes until the bus arrives
    qint32 distance = 0; // metres between the bus and the station
    qint32 num = 0; // stations until the bus arrives
    double scale = 0; // the bus's relative position along the line
    QPointF pt; // x = longitude, y = latitude
    QString name; // line name (lines at a station)
    QString uid; // line id (lines at a station)
    QString rid; // the same line in the opposite direction (lines at a station)
    QString costStr; // server texts shown instead of the numbers (lines at a station)
    QString distanceStr;
    QString numStr;
};
