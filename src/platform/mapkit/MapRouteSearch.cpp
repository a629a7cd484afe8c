#include "platform/mapkit/MapRouteSearch.h"

#include "platform/mapkit/MapSearchErrorCode.h"
#include "platform/mapkit/MapTransitPlanner.h"

#include <QTimer>

namespace {

// The planner keeps tables worked out from the city; one is kept for the city in use.
const MapTransitPlanner& plannerFor(const std::shared_ptr<const MapCityData>& city)
{
    static std::shared_ptr<const MapCityData> plannedCity;
    static std::unique_ptr<MapTransitPlanner> planner;
    if (!planner || plannedCity != city) {
        planner = std::make_unique<MapTransitPlanner>(city);
        plannedCity = city;
    }
    return *planner;
}

bool hasPosition(const MapPlanNode& node)
{
    return node.pt.latitude != 0 && node.pt.longitude != 0;
}

} // namespace

MapRouteSearch::MapRouteSearch(QObject* parent)
    : QObject(parent)
{
}

int MapRouteSearch::find(
    const std::shared_ptr<const MapCityData>& city, const TransitOption& option, MapTransitRouteResult& result)
{
    result = MapTransitRouteResult();
    if (!city)
        return MapSearchNoCityData;
    if (!city->isCity(option.city) || !hasPosition(option.from) || !hasPosition(option.to))
        return MapSearchResultNotFound;
    result = plannerFor(city).plan(option.from, option.to);
    return result.routes.isEmpty() ? MapSearchResultNotFound : MapSearchNoError;
}

bool MapRouteSearch::transitSearch(const TransitOption& option)
{
    auto result = std::make_shared<MapTransitRouteResult>();
    const int errorCode = find(MapCityData::shared(), option, *result);
    QTimer::singleShot(0, this, [this, result, errorCode] {
        if (delegate)
            delegate->onGetTransitRouteResult(this, result, errorCode);
    });
    return true;
}
