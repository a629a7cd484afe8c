#pragma once

#include "platform/mapkit/MapGeometry.h"

#include <QDateTime>

#include <memory>

// The rider's position as the location service last reported it.
class MapUserLocation {
public:
    MapCoordinate coordinate; // (0, 0) before the first fix
    double horizontalAccuracy = -1; // metres; below 0 when unknown
    QDateTime timestamp;
    bool updating = false; // the service is running

    bool hasFix() const { return coordinate.latitude != 0 && coordinate.longitude != 0; }
};

using MapUserLocationPtr = std::shared_ptr<MapUserLocation>;
