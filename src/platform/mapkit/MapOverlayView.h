#pragma once

#include "platform/mapkit/MapOverlay.h"

#include <memory>

// How an overlay is drawn; made by the map view's delegate.
class MapOverlayView {
public:
    explicit MapOverlayView(MapOverlayPtr overlay)
        : overlay(std::move(overlay))
    {
    }
    virtual ~MapOverlayView() = default;

    MapOverlayPtr overlay;
};

using MapOverlayViewPtr = std::shared_ptr<MapOverlayView>;
