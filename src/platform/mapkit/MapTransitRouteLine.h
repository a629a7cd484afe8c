#pragma once

#include "platform/mapkit/MapRouteNode.h"
#include "platform/mapkit/MapTime.h"
#include "platform/mapkit/MapTransitStep.h"

#include <QList>
#include <QString>

#include <memory>

// One plan of a transit-route answer. Shared and writable: the transit plan list titles it and rewrites
// its steps; the plan detail and the map screen show what was written.
class MapTransitRouteLine {
public:
    MapRouteNodePtr starting;
    MapRouteNodePtr terminal;
    QList<MapTransitStepPtr> steps;
    MapTime duration;
    int distance = 0; // metres, walks and rides together
    QString title; // null until the transit plan list titles the plan
};

using MapTransitRouteLinePtr = std::shared_ptr<MapTransitRouteLine>;
