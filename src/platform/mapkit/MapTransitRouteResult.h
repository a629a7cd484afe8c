#pragma once

#include "platform/mapkit/MapTransitRouteLine.h"

#include <QList>

// Answer of a transit-route search: the plans, fastest first.
class MapTransitRouteResult {
public:
    QList<MapTransitRouteLinePtr> routes;
};
