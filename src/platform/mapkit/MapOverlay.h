#pragma once

#include <memory>

// Something drawn on the map under the markers (a polyline).
class MapOverlay {
public:
    virtual ~MapOverlay() = default;
};

using MapOverlayPtr = std::shared_ptr<MapOverlay>;
