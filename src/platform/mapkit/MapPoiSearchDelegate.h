#pragma once

#include "platform/mapkit/MapPoiResult.h"

#include <memory>

class MapPoiSearch;

class MapPoiSearchDelegate {
public:
    virtual ~MapPoiSearchDelegate() = default;
    // result is never null: empty when errorCode is not 0.
    virtual void onGetPoiResult(MapPoiSearch* searcher, const std::shared_ptr<MapPoiResult>& result, int errorCode) = 0;
};
