#pragma once

#include "platform/mapkit/MapBusLineResult.h"

#include <memory>

class MapBusLineSearch;

class MapBusLineSearchDelegate {
public:
    virtual ~MapBusLineSearchDelegate() = default;
    // result is never null: empty when errorCode is not 0.
    virtual void onGetBusDetailResult(
        MapBusLineSearch* searcher, const std::shared_ptr<MapBusLineResult>& result, int errorCode)
        = 0;
};
