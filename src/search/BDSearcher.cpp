/*
 * Wraps the map kit's three search services behind SearcherInterface. Each search method fills
 * that service's option, records the request code and, when the service accepts, keeps this
 * searcher alive through started. Every service callback funnels into answer, which drops one
 * keep-alive reference, checks that the delegate still exists and passes the kit's result on with
 * response code 0 or 1.
 */
#include "search/BDSearcher.h"

#include "platform/mapkit/MapBusLineSearch.h"
#include "platform/mapkit/MapPoiSearch.h"
#include "platform/mapkit/MapRouteSearch.h"

BDSearcher::BDSearcher()
    : poiSearch(new MapPoiSearch)
    , routeSearch(new MapRouteSearch)
    , busLineSearchService(new MapBusLineSearch)
{
    // The services report to this searcher, which forwards each result to its own delegate.
    poiSearch->setDelegate(this);
    routeSearch->setDelegate(this);
    busLineSearchService->setDelegate(this);
}

BDSearcher::~BDSearcher()
{
    // The last answer may be freeing this searcher from inside a search service's callback: the
    // services go at the next turn of the loop.
    for (QObject* service : { static_cast<QObject*>(poiSearch), static_cast<QObject*>(routeSearch),
             static_cast<QObject*>(busLineSearchService) })
        service->deleteLater();
    // Cleared so that a service still waiting for its deferred deletion cannot call back into the
    // freed searcher.
    poiSearch->setDelegate(nullptr);
    routeSearch->setDelegate(nullptr);
    busLineSearchService->setDelegate(nullptr);
}

bool BDSearcher::poiSearchInCity(qint64 code, const QString& city, const QString& keyword)
{
    MapPoiSearch::Option option;
    option.pageIndex = 0;
    // Only the first page is asked for, up to 50 places.
    option.pageCapacity = 50;
    option.keyword = keyword;
    option.city = city;
    // Replaces the code of any search still pending, whose answer will then carry this code.
    requestCode = code;
    return started(poiSearch->poiSearchInCity(option));
}

bool BDSearcher::transitSearch(qint64 code, const QString& city, const MapPoiInfo& startPoi, const MapPoiInfo& endPoi)
{
    MapRouteSearch::TransitOption option;
    option.city = city;
    option.from = { startPoi.pt, startPoi.name, startPoi.city };
    option.to = { endPoi.pt, endPoi.name, endPoi.city };
    requestCode = code;
    return started(routeSearch->transitSearch(option));
}

bool BDSearcher::busLineSearch(qint64 code, const QString& city, const QString& lineUid)
{
    MapBusLineSearch::Option option;
    option.city = city;
    option.busLineUid = lineUid;
    requestCode = code;
    return started(busLineSearchService->busLineSearch(option));
}

bool BDSearcher::started(bool accepted)
{
    if (accepted) {
        // weak_from_this locks only when a shared_ptr owns the searcher; otherwise no reference is
        // kept and the owner decides its lifetime.
        if (auto self = weak_from_this().lock())
            keepAlive.push_back(std::move(self));
    }
    return accepted;
}

void BDSearcher::setProviderDelegate(ProviderDelegate* value)
{
    delegate = value;
    // dynamic_cast picks out a QObject delegate; the QPointer then becomes null when that object
    // is destroyed.
    delegateObject = dynamic_cast<QObject*>(value);
    delegateIsObject = delegateObject != nullptr;
}

ProviderDelegate* BDSearcher::providerDelegate() const
{
    // A destroyed QObject delegate reads as none; a non-QObject delegate is returned as stored.
    if (delegateIsObject && !delegateObject)
        return nullptr; // the screen is gone
    return delegate;
}

void BDSearcher::answer(int errorCode, const std::any& result)
{
    // Held until this call returns: the delegate may drop its last reference meanwhile.
    std::shared_ptr<BDSearcher> self;
    // One reference is popped per answer, matching the one pushed per accepted search.
    if (!keepAlive.empty()) {
        self = std::move(keepAlive.back());
        keepAlive.pop_back();
    }
    ProviderDelegate* target = providerDelegate();
    if (!target)
        return;
    auto task = std::make_shared<NetRequestObj>();
    task->requestCode = requestCode;
    // Any non-zero kit error becomes response code 1: 0 gives 0, 4 gives 1.
    target->onProviderResponse(task, errorCode == 0 ? 0 : 1, result);
}

void BDSearcher::onGetPoiResult(MapPoiSearch*, const std::shared_ptr<MapPoiResult>& result, int errorCode)
{
    answer(errorCode, result);
}

void BDSearcher::onGetTransitRouteResult(
    MapRouteSearch*, const std::shared_ptr<MapTransitRouteResult>& result, int errorCode)
{
    answer(errorCode, result);
}

void BDSearcher::onGetBusDetailResult(MapBusLineSearch*, const std::shared_ptr<MapBusLineResult>& result, int errorCode)
{
    answer(errorCode, result);
}
