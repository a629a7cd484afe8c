#pragma once

#include "app/BaseViewController.h"
#include "platform/kit/TableView.h"
#include "platform/mapkit/MapPoiInfo.h"

#include <QList>

#include <memory>

class FavoriteProvider;
class SearcherInterface;

// The station choice screen (id 4) of route planning: the places found for an end that was typed as
// text. The rider picks one; it goes first into the planning places, and the route is planned from it
// to the other end. When the other end has no position either, its name is searched first and a
// second station choice screen opens for it, with the roles swapped and the place just picked as its
// fixed end.
class StationListViewController : public BaseViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    explicit StationListViewController(QWidget* parent = nullptr);
    ~StationListViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 4; }
    void setFilter(const FilterObjPtr& filter, qint64 flag) override;
    QString getBackTitle() override;
    void viewDidLoad() override;

    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;

    // The row's title: the name, marked "(公交站)" or "(地铁站)" for a bus or subway station.
    [[nodiscard]] static QString titleOf(const MapPoiInfo& poi);

    [[nodiscard]] TableView* getTableView() const { return tableView; }
    [[nodiscard]] int getStationType() const { return _stationType; }
    [[nodiscard]] const MapPoiInfo& getPoi() const { return _mPoi; }
    [[nodiscard]] const QList<MapPoiInfo>& getPoiInfoList() const { return _poiInfoList; }

private:
    // (start, end) of the plan: the candidate at _mPosition and the fixed end, in the screen's order.
    [[nodiscard]] QList<MapPoiInfo> planEnds() const;
    [[nodiscard]] MapPoiInfo candidate() const;
    void searchRefused();

    int _stationType = 0;
    MapPoiInfo _mPoi;
    QList<MapPoiInfo> _poiInfoList;
    int _mPosition = 0;
    std::shared_ptr<SearcherInterface> _mBDSearcher;
    std::unique_ptr<FavoriteProvider> _favoriteProvider;
    TableView* tableView = nullptr;
};
