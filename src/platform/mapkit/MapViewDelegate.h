#pragma once

#include "platform/mapkit/MapAnnotationView.h"
#include "platform/mapkit/MapOverlayView.h"
#include "platform/mapkit/MapPoi.h"

class MapView;

// What the map view asks of its screen, and the taps it reports. Every operation is optional.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;

    // The view of a marker; none draws the map's plain pin.
    virtual MapAnnotationViewPtr viewForAnnotation(MapView*, const MapPointAnnotationPtr&) { return nullptr; }
    // The view of an overlay; none leaves the overlay undrawn.
    virtual MapOverlayViewPtr viewForOverlay(MapView*, const MapOverlayPtr&) { return nullptr; }

    virtual void onClickedMapPoi(MapView*, const MapPoi&) { }
    virtual void onClickedMapBlank(MapView*, const MapCoordinate&) { }
    virtual void onDoubleClick(MapView*, const MapCoordinate&) { }
    virtual void onLongClick(MapView*, const MapCoordinate&) { }
};
