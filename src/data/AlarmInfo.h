#pragma once

#include <QString>

// The arrival alarm: the line and the station to watch, with their display names.
class AlarmInfo {
public:
    QString busUid; // the bus-data server's line id ("lid")
    QString stationUid; // lower-case hex MD5 of the station's name ("sid")
    QString busName; // the line's display name, e.g. "113路(北站-南塔)"
    QString stationName;
};
