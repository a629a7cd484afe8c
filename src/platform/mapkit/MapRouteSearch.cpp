#include "platform/mapkit/MapRouteSearch.h"

#include "platform/mapkit/MapSearchErrorCode.h"
#include "platform/mapkit/MapTransitPlanner.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

namespace {

// The planner keeps tables worked out from the city; one is kept for the city in use. Searches on
// several threads share it (planning changes nothing in it); one made for another city replaces it, and
// a search still holding the one before finishes with that.
std::shared_ptr<const MapTransitPlanner> plannerFor(const std::shared_ptr<const MapCityData>& city)
{
    static QMutex mutex;
    static std::shared_ptr<const MapCityData> plannedCity;
    static std::shared_ptr<const MapTransitPlanner> planner;
    QMutexLocker lock(&mutex);
    if (!planner || plannedCity != city) {
        planner = std::make_shared<const MapTransitPlanner>(city);
        plannedCity = city;
    }
    return planner;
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
    result = plannerFor(city)->plan(option.from, option.to);
    return result.routes.isEmpty() ? MapSearchResultNotFound : MapSearchNoError;
}

bool MapRouteSearch::transitSearch(const TransitOption& option)
{
    // The city is read here, on the main thread (reading it on first use is not safe on two threads at
    // once); the planning runs on the shared thread pool, so the screen keeps painting meanwhile. The
    // answer comes back through the application object's event queue to the main loop, and reaches the
    // delegate only if this search still exists then.
    QPointer<MapRouteSearch> self(this);
    QThreadPool::globalInstance()->start([self, city = MapCityData::shared(), option]() mutable {
        auto result = std::make_shared<MapTransitRouteResult>();
        const int errorCode = find(city, option, *result);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = std::move(self), result, errorCode] {
                if (self && self->delegate)
                    self->delegate->onGetTransitRouteResult(self, result, errorCode);
            },
            Qt::QueuedConnection);
    });
    return true;
}
