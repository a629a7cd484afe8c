#pragma once

#include "net/ProviderDelegate.h"
#include "platform/mapkit/MapBusLineSearchDelegate.h"
#include "platform/mapkit/MapPoiSearchDelegate.h"
#include "platform/mapkit/MapRouteSearchDelegate.h"
#include "search/SearcherInterface.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class MapBusLineSearch;
class MapPoiSearch;
class MapRouteSearch;

// The map searches on the map kit. Make it with std::make_shared: a searcher keeps itself alive from
// each accepted search until that search's answer has been delivered, so its creator may drop it at
// once, and it is freed after its last answer. The answer carries the request code of the last search
// started on this searcher. The delegate is weak: a screen (a QObject) destroyed before the answer gets
// nothing; a delegate that is not a QObject must outlive the searches it started.
//
// The result handed to onProviderResponse is a std::shared_ptr<MapPoiResult>,
// std::shared_ptr<MapTransitRouteResult> or std::shared_ptr<MapBusLineResult>, also with response
// code 1 (then empty).
class BDSearcher : public SearcherInterface,
                   public MapPoiSearchDelegate,
                   public MapRouteSearchDelegate,
                   public MapBusLineSearchDelegate,
                   public std::enable_shared_from_this<BDSearcher> {
public:
    BDSearcher();
    ~BDSearcher() override;
    BDSearcher(const BDSearcher&) = delete;
    BDSearcher& operator=(const BDSearcher&) = delete;

    bool poiSearchInCity(qint64 requestCode, const QString& city, const QString& keyword) override;
    bool transitSearch(
        qint64 requestCode, const QString& city, const MapPoiInfo& startPoi, const MapPoiInfo& endPoi) override;
    bool busLineSearch(qint64 requestCode, const QString& city, const QString& lineUid) override;

    void setProviderDelegate(ProviderDelegate* delegate);
    ProviderDelegate* providerDelegate() const;
    qint64 getRequestCode() const { return requestCode; }

    void onGetPoiResult(MapPoiSearch* searcher, const std::shared_ptr<MapPoiResult>& result, int errorCode) override;
    void onGetTransitRouteResult(
        MapRouteSearch* searcher, const std::shared_ptr<MapTransitRouteResult>& result, int errorCode) override;
    void onGetBusDetailResult(
        MapBusLineSearch* searcher, const std::shared_ptr<MapBusLineResult>& result, int errorCode) override;

private:
    bool started(bool accepted);
    void answer(int errorCode, const std::any& result);

    MapPoiSearch* poiSearch;
    MapRouteSearch* routeSearch;
    MapBusLineSearch* busLineSearchService;
    qint64 requestCode = 0;
    ProviderDelegate* delegate = nullptr;
    QPointer<QObject> delegateObject; // the delegate as a QObject: tells whether it still exists
    bool delegateIsObject = false;
    std::vector<std::shared_ptr<BDSearcher>> keepAlive; // one per search waiting for its answer
};
