#pragma once

#include "app/BaseViewController.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/TableView.h"
#include "platform/mapkit/MapPoiInfo.h"
#include "platform/mapkit/MapTime.h"
#include "store/PoiInfo.h"

#include <memory>

class MapTransitRouteLine;
class MapTransitRouteResult;
class UIValueButton;

// The transit plan list (id 5): the plans of one transit search between two places, one row per
// plan with its title (the lines it rides, "→" between them) and its length and duration. A row opens
// the plan's detail, its "地图" button the plan on the map. Opening the list records the search in the
// route history.
//
// The plans are the map kit's route objects, shared with the detail and the map screen: a plan is
// titled the first time its row is shown, and titling rewrites its steps in place (the instructions
// flattened, the boarding and alighting stop names written into the steps' nodes). The other screens
// show what was written here.
class TransitListViewController : public BaseViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    explicit TransitListViewController(QWidget* parent = nullptr);

    [[nodiscard]] qint64 getMyViewPosition() const override { return 5; }
    void setFilter(const FilterObjPtr& filter, qint64 flag) override;
    QString getBackTitle() override;
    void viewDidLoad() override;

    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    QWidget* viewForHeaderInSection(TableView* tableView, int section) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void showMap(UIValueButton* button);

    // Puts a search first in the route history.
    static void storeHistory(const PoiInfo& entry);
    // Titles a plan that has no title yet (rewriting its steps as said above); a titled plan is left alone.
    static void titleRoute(MapTransitRouteLine& route);
    // "%d天", "%d小时" and "%d" of the parts above 0, or "小于1": the number before "分钟".
    [[nodiscard]] static QString durationText(const MapTime& duration);
    // The unit that follows durationText: "分钟", or nothing when the text ends in days or hours
    // ("约2小时到达", not "约2小时分钟到达").
    [[nodiscard]] static QString minuteUnitAfter(const QString& durationText);
    // The row's second line as rich text: length in kilometres and duration, the numbers in red.
    [[nodiscard]] static QString summaryHtml(const MapTransitRouteLine& route);

    [[nodiscard]] TableView* getTableView() const { return tableView; }
    [[nodiscard]] const std::shared_ptr<MapTransitRouteResult>& getTransitResult() const { return _transitResult; }
    [[nodiscard]] const MapPoiInfo& getStartPoi() const { return _startPoi; }
    [[nodiscard]] const MapPoiInfo& getEndPoi() const { return _endPoi; }

private:
    [[nodiscard]] std::shared_ptr<MapTransitRouteLine> routeAt(int row) const;
    [[nodiscard]] FilterObjPtr filterFor(const std::shared_ptr<MapTransitRouteLine>& route) const;

    std::shared_ptr<MapTransitRouteResult> _transitResult;
    MapPoiInfo _startPoi;
    MapPoiInfo _endPoi;
    KitImage mapBtnNormalImg;
    KitImage mapBtnPressedImg;
    TableView* tableView = nullptr;
};
