#pragma once

#include "platform/mapkit/MapGeometry.h"

#include <QString>

// A place of the base map that the rider tapped: a station or a named place.
struct MapPoi {
    QString text;
    MapCoordinate pt;
    QString uid; // the station id of a station; empty for a named place
};
