#pragma once

#include "platform/mapkit/MapGeometry.h"

#include <QString>

#include <memory>

// A marker on the map: a coordinate and a title (shown in a callout when the marker is tapped).
// Derive to carry more (RouteAnnotation).
class MapPointAnnotation {
public:
    virtual ~MapPointAnnotation() = default;

    MapCoordinate coordinate;
    QString title;
    QString subtitle;
};

using MapPointAnnotationPtr = std::shared_ptr<MapPointAnnotation>;
