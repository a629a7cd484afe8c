#pragma once

#include "app/BaseViewController.h"
#include "data/SearcherProvider.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/TableView.h"
#include "platform/mapkit/MapPoiInfo.h"

#include <QList>
#include <QPointer>

#include <memory>

class KitButton;
class QLabel;

// Screen 8, "到站查询": the bus stations within 1200 metres of the rider, each with the lines passing
// it and its distance. The search goes out once, when the screen loads, and only when the root
// container already knows the rider's position. A station opens the lines-at-a-station screen; the
// title bar's search button opens the line and station search.
class NearbyListViewController : public BaseViewController,
                                 public SearcherDelegate,
                                 public TableViewDataSource,
                                 public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr qint64 nearbyRange = 1200; // metres

    explicit NearbyListViewController(QWidget* parent = nullptr);
    ~NearbyListViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 8; }
    QWidget* getRightBarView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void showSearch();
    void onNearbySearchResult(qint64 requestCode, qint64 responseCode, const QList<MapPoiInfo>& result) override;
    void onStationBusSearchResult(qint64 requestCode, qint64 responseCode, const QList<BusInfo>& result) override;

    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    // What the screen shows, for its tests.
    [[nodiscard]] TableView* stationTable() const { return stationTableView; }
    [[nodiscard]] QLabel* statusLabel() const { return loadingLabel; }
    [[nodiscard]] const QList<MapPoiInfo>& getNearbyPois() const { return nearbyPois; }
    [[nodiscard]] KitButton* searchButton() const { return searchBtn; }
    [[nodiscard]] SearcherProvider* getSearcher() const { return searcher.get(); }

private:
    TableView* stationTableView = nullptr;
    QLabel* loadingLabel = nullptr;
    QList<MapPoiInfo> nearbyPois;
    qint64 mPosition = 0;
    std::unique_ptr<SearcherProvider> searcher;
    QPointer<KitButton> searchBtn;
};
