#pragma once

#include "platform/mapkit/MapUserLocation.h"

class MapLocationServiceDelegate {
public:
    virtual ~MapLocationServiceDelegate() = default;
    // A new position of the rider (the service's own user-location object, updated in place).
    virtual void didUpdateUserLocation(const MapUserLocationPtr& userLocation) = 0;
};
