#pragma once

#include "platform/mapkit/MapPoiInfo.h"

#include <QList>

// Answer of a place search: one page of matching places, best match first.
class MapPoiResult {
public:
    QList<MapPoiInfo> poiInfoList;
    int totalPoiNum = 0; // matches in the city, all pages
    int currPoiNum = 0; // places on this page
    int pageNum = 0; // pages in all
    int pageIndex = 0;
};
