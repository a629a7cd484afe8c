#pragma once

#include "app/BaseViewController.h"
#include "controls/TSPopoverTextProgress.h"
#include "platform/kit/KitButton.h"
#include "data/BusInfo.h"
#include "data/BuslistTrackProvider.h"
#include "platform/kit/TableView.h"
#include "platform/mapkit/MapPoiInfo.h"
#include "store/FavoriteProvider.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class KitButton;
class SearcherInterface;


// Screen 16: the bus lines passing one station, each with its next bus (stations to go, distance,
// minutes, or the server's status text). The opener hands over the rows (mTag, a QList<BusInfo>)
// and the station (mObjs, a MapPoiInfo or a PoiInfo); while visible the screen keeps them fresh
// with its own poller. A line opens the real-time bus screen at this station; a line that has
// stopped for the day shows a pop-up instead. The star in the title bar keeps the station among the
// favourite stations.
class BusListViewController : public BaseViewController,
                              public BuslistTrackDelegate,
                              public TableViewDataSource,
                              public TableViewDelegate {
    Q_OBJECT
public:
    // One label text of a row: the text and the one range (in characters) shown in red; no red
    // when redLength is 0.
    struct RowText {
        QString text;
        int redStart = 0;
        int redLength = 0;
        bool operator==(const RowText&) const = default;
    };
    // The three texts under a line's name (stations to go, distance, time).
    static RowText numText(const BusInfo& bus);
    static RowText distanceText(const BusInfo& bus);
    static RowText costText(const BusInfo& bus);
    // The label's rich text: HTML-escaped, the red range wrapped in red.
    static QString richText(const RowText& rowText);

    explicit BusListViewController(QWidget* parent = nullptr);
    ~BusListViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 16; }
    void setFilter(const FilterObjPtr& filter, qint64 flag) override;
    QString getBackTitle() override { return stationPoi.name; }
    QWidget* getRightBarView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void onBusListTrackResult(const QList<BusInfo>& lines) override;
    void onBusListTrackFailed() override;
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;
    void showPopText(const QString& text);
    void doFavorite();

    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    [[nodiscard]] TSPopoverTextProgress* getPopText() const { return mPopText; }
    void setPopText(TSPopoverTextProgress* popText);

    // What the screen shows, for its tests.
    [[nodiscard]] const MapPoiInfo& getStationPoi() const { return stationPoi; }
    [[nodiscard]] const QList<BusInfo>& getBuslines() const { return buslines; }
    [[nodiscard]] TableView* buslineTable() const { return buslineTableView; }
    [[nodiscard]] KitButton* favoriteButton() const { return favoriteBtn; }
    [[nodiscard]] bool getIsInFavorite() const { return isInFavorite; }
    [[nodiscard]] BuslistTrackProvider* getTracker() const { return buslistTracker.get(); }

private:
    void showFavoriteState();

    MapPoiInfo stationPoi;
    QList<BusInfo> buslines;
    qint64 mPosition = 0;
    std::unique_ptr<BuslistTrackProvider> buslistTracker;
    TableView* buslineTableView = nullptr;
    QPointer<KitButton> favoriteBtn;
    bool isInFavorite = false;
    std::unique_ptr<FavoriteProvider> favoriteProvider;
    bool canFreshNow = false;
    bool waitingFresh = false; // the busy indicator waits for the immediate refresh
    QPointer<TSPopoverTextProgress> mPopText;
    std::shared_ptr<SearcherInterface> lineSearcher;
};
