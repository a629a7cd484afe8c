#pragma once

#include "data/BusInfo.h"
#include "data/NoticeInfo.h"
#include "net/Provider.h"
#include "platform/mapkit/MapPoiInfo.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <memory>

// Receives the answers of the bus-data searches: the caller's request code, the response code
// (0 with a non-empty result, 1 with an empty one for a failed or empty answer) and the records.
// A delegate implements the operation of every kind of search it starts.
class SearcherDelegate {
public:
    virtual ~SearcherDelegate() = default;
    virtual void onPoiSearchResult(qint64 requestCode, qint64 responseCode, const QList<MapPoiInfo>& result)
    {
        Q_UNUSED(requestCode);
        Q_UNUSED(responseCode);
        Q_UNUSED(result);
    }
    virtual void onStationBusSearchResult(qint64 requestCode, qint64 responseCode, const QList<BusInfo>& result)
    {
        Q_UNUSED(requestCode);
        Q_UNUSED(responseCode);
        Q_UNUSED(result);
    }
    virtual void onNearbySearchResult(qint64 requestCode, qint64 responseCode, const QList<MapPoiInfo>& result)
    {
        Q_UNUSED(requestCode);
        Q_UNUSED(responseCode);
        Q_UNUSED(result);
    }
    virtual void onNoticeSearchResult(qint64 requestCode, qint64 responseCode, const QList<NoticeInfo>& result)
    {
        Q_UNUSED(requestCode);
        Q_UNUSED(responseCode);
        Q_UNUSED(result);
    }
};

// One-shot questions to the bus-data server: stations or lines by name, the lines at a station,
// the stations near a point, the bulletins. Answers come parsed, never retried.
class SearcherProvider : public ProviderDelegate {
public:
    // Kinds of search, kept in the request's requestType.
    enum SearchType : qint64 { StationByName = 0, LineByName = 1, StationBus = 2, Nearby = 3, Notice = 5 };

    SearcherProvider();
    ~SearcherProvider() override;

    void setDelegate(SearcherDelegate* newDelegate) { delegate = newDelegate; }
    [[nodiscard]] SearcherDelegate* getDelegate() const { return delegate; }

    // type 0 stations, 1 lines; the keyword already percent-encoded. Other types send nothing.
    void searchPoiByKeyword(qint64 requestCode, qint64 type, const QString& keyword);
    void searchStationBus(qint64 requestCode, const QString& uid);
    // ctrPt: x longitude, y latitude; range in metres. Checks reachability first.
    void searchNearbyStation(qint64 requestCode, const QPointF& ctrPt, qint64 range);
    void searchNotice(qint64 requestCode, qint64 type);

    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;

    [[nodiscard]] Provider& client() { return *netProvider; }

private:
    void send(qint64 requestCode, qint64 type, const QString& path, bool checkNet);

    std::unique_ptr<Provider> netProvider;
    SearcherDelegate* delegate = nullptr;
};
