#pragma once

#include "platform/mapkit/MapPoiInfo.h"

#include <QString>

// The map searches as the screens see them: a place search in a city, a transit-route search and a
// bus-line search, answered through ProviderDelegate. This base does nothing and answers NO.
class SearcherInterface {
public:
    virtual ~SearcherInterface() = default;

    virtual bool poiSearchInCity(qint64 requestCode, const QString& city, const QString& keyword);
    virtual bool transitSearch(
        qint64 requestCode, const QString& city, const MapPoiInfo& startPoi, const MapPoiInfo& endPoi);
    virtual bool busLineSearch(qint64 requestCode, const QString& city, const QString& lineUid);
};
