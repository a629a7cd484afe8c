#pragma once

#include "app/BaseViewController.h"
#include "data/SearcherProvider.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/SegmentedControl.h"
#include "platform/kit/TableView.h"
#include "platform/mapkit/MapPoiInfo.h"
#include "store/FavoriteProvider.h"
#include "store/PoiInfo.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class KitButton;
class QParallelAnimationGroup;
class SearcherInterface;

class UITextFieldEx;

// Screen 9, "线路搜索": finds bus lines ("线路") or stations ("站点") by a keyword. Each segment has
// its own table and remembers its own keyword; before any search the tables list the favourite
// lines and stations. A line opens the real-time bus screen at its last station (after the map
// kit's bus-line search); a station opens the lines-at-a-station screen (after the bus-data search
// of the lines passing it).
class SearchViewController : public BaseViewController,
                             public SearcherDelegate,
                             public TableViewDataSource,
                             public TableViewDelegate {
    Q_OBJECT
public:
    explicit SearchViewController(QWidget* parent = nullptr);
    ~SearchViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 9; }
    QWidget* getRightBarView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Actions.
    void changeSearchTypeWithIndex(int index);
    void changeSearchType(SegmentedControl* control);
    void doSearch();

    // Answers.
    void onPoiSearchResult(qint64 requestCode, qint64 responseCode, const QList<MapPoiInfo>& result) override;
    void onStationBusSearchResult(qint64 requestCode, qint64 responseCode, const QList<BusInfo>& result) override;
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;

    void getFavoriteList();

    // Tables.
    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void scrollViewDidScroll(TableView* tableView) override;

    // What the screen shows, for its tests.
    [[nodiscard]] qint64 getSearchType() const { return searchType; }
    [[nodiscard]] UITextFieldEx* keywordField() const { return keywordTextField; }
    [[nodiscard]] KitButton* searchButton() const { return searchBtn; }
    [[nodiscard]] TableView* buslineTable() const { return buslineTableView; }
    [[nodiscard]] TableView* stationTable() const { return stationTableView; }
    [[nodiscard]] SegmentedControl* segmentedControl() const { return segment; }
    [[nodiscard]] const QList<MapPoiInfo>& getBuslines() const { return buslines; }
    [[nodiscard]] const QList<MapPoiInfo>& getStations() const { return stations; }
    [[nodiscard]] SearcherProvider* getSearcher() const { return searcher.get(); }
    // Ends the running segment slide at its end state.
    void finishSlide();

private:
    [[nodiscard]] QList<MapPoiInfo>* rowsOf(TableView* tableView);
    void searchFailed();
    // Sets the search type and swaps the keyword field to the chosen segment's keyword and hint.
    void switchKeyword(bool toStations);

    qint64 searchType = 1; // 1 lines, 0 stations: request code and search type
    UITextFieldEx* keywordTextField = nullptr;
    KitButton* searchBtn = nullptr;
    QString buslineKeyword; // the keyword last typed under each segment
    QString stationKeyword;
    TableView* buslineTableView = nullptr;
    TableView* stationTableView = nullptr;
    QList<MapPoiInfo> buslines;
    QList<MapPoiInfo> stations;
    std::optional<QList<PoiInfo>> defaultBuslines;
    std::optional<QList<PoiInfo>> defaultStations;
    qint64 mPosition = 0;
    std::unique_ptr<FavoriteProvider> favoriteProvider;
    std::unique_ptr<SearcherProvider> searcher;
    std::shared_ptr<SearcherInterface> lineSearcher; // the map search of the line last opened
    QPointer<SegmentedControl> segment;
    QPointer<QParallelAnimationGroup> slide;
};
