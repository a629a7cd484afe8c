#pragma once

#include "platform/mapkit/MapGeometry.h"
#include "platform/mapkit/MapRouteNode.h"
#include "platform/mapkit/MapVehicleInfo.h"

#include <QList>
#include <QString>

#include <memory>

// One step of a transit plan: a bus ride, a rail ride or a walk. Shared and writable (the transit plan
// list rewrites the instruction).
class MapTransitStep {
public:
    enum StepType { Bus = 0, Subway = 1, Walking = 2 };

    int stepType = Walking;
    MapVehicleInfoPtr vehicleInfo; // null for a walk
    MapRouteNodePtr entrance; // where the step begins: the boarding stop of a ride
    MapRouteNodePtr exit; // where it ends: the alighting stop of a ride
    // What to do, e.g. "在市府广场站上车,乘坐113路(北站-南塔),经过5站,到达南塔站"; the boarding
    // stop comes between "在" and "上车", and a step after a ride names where that ride ended between
    // "在" and "下车" ("在南塔站下车,步行200米到达中街").
    QString instruction;
    QList<MapPoint> points; // the course of the step, in travel order
    int distance = 0; // metres
    int duration = 0; // seconds

    int pointsCount() const { return int(points.size()); }
};

using MapTransitStepPtr = std::shared_ptr<MapTransitStep>;
