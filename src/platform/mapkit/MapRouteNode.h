#pragma once

#include "platform/mapkit/MapGeometry.h"

#include <QString>

#include <memory>

// A point where a route or one of its steps begins or ends: a stop or one of the two ends. Shared and
// writable: the transit plan list writes the stop names it reads from the instructions into the
// titles.
class MapRouteNode {
public:
    MapCoordinate location;
    QString title;
    QString uid; // the station id at a stop; empty at the route's ends
};

using MapRouteNodePtr = std::shared_ptr<MapRouteNode>;
