#pragma once

#include "platform/mapkit/MapGeometry.h"

#include <QString>

// A place as the map kit's place search gives it; screens also make and fill their own (the rider's
// position as "我的位置", an end that holds only typed text).
class MapPoiInfo {
public:
    // Kinds of place in epoitype.
    enum PoiType { Place = 0, BusStation = 1, BusLine = 2, SubwayStation = 3, SubwayLine = 4 };

    QString name;
    QString uid;
    QString address; // for a bus station: the lines that stop there, separated by ";"
    QString city;
    QString phone;
    QString postcode;
    qint32 epoitype = Place;
    MapCoordinate pt; // (0, 0) while the place has no known position
};
