#pragma once

#include "platform/mapkit/MapGeometry.h"
#include "platform/mapkit/MapOverlay.h"

#include <QList>
#include <QRectF>

#include <memory>

// A line over map points, drawn as its MapPolylineView says.
class MapPolyline : public MapOverlay {
public:
    // A polyline over count points copied from points.
    static std::shared_ptr<MapPolyline> polylineWithPoints(const MapPoint* points, qsizetype count);

    const QList<MapPoint>& points() const { return linePoints; }
    int pointCount() const { return int(linePoints.size()); }
    // The smallest rectangle of map points holding the line.
    QRectF boundingMapRect() const { return bounds; }

private:
    QList<MapPoint> linePoints;
    QRectF bounds;
};

using MapPolylinePtr = std::shared_ptr<MapPolyline>;
