#pragma once

#include "platform/mapkit/MapGeometry.h"

#include <QString>

// One end of a transit-route search: a position with its name and city.
class MapPlanNode {
public:
    MapCoordinate pt;
    QString name;
    QString cityName;
};
