#pragma once

#include "platform/mapkit/MapOverlayView.h"
#include "platform/mapkit/MapPolyline.h"

#include <QColor>

// The look of a polyline: a stroke of strokeColor lineWidth points wide, with a core of fillColor a
// third as wide running along its middle (a clear fill colour draws no core).
class MapPolylineView : public MapOverlayView {
public:
    explicit MapPolylineView(MapPolylinePtr polyline)
        : MapOverlayView(polyline)
        , polyline(std::move(polyline))
    {
    }

    MapPolylinePtr polyline;
    QColor fillColor = Qt::transparent;
    QColor strokeColor = Qt::blue;
    double lineWidth = 1;
};

using MapPolylineViewPtr = std::shared_ptr<MapPolylineView>;
