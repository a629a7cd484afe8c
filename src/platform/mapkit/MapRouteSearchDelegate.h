#pragma once

#include "platform/mapkit/MapTransitRouteResult.h"

#include <memory>

class MapRouteSearch;

class MapRouteSearchDelegate {
public:
    virtual ~MapRouteSearchDelegate() = default;
    // result is never null: without plans when errorCode is not 0.
    virtual void onGetTransitRouteResult(
        MapRouteSearch* searcher, const std::shared_ptr<MapTransitRouteResult>& result, int errorCode)
        = 0;
};
