#pragma once

#include "app/BaseViewController.h"
#include "data/RealbusTrackProvider.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/TableView.h"
#include "platform/mapkit/MapGeometry.h"
#include "platform/mapkit/MapPoiInfo.h"
#include "platform/mapkit/MapViewDelegate.h"
#include "screens/bus/RouteAnnotation.h"
#include "store/PoiInfo.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class FavoriteProvider;
class ImageView;
class MapBusLineResult;
class MapTransitRouteLine;
class QLabel;
class MapView;
class SearcherInterface;
class UIButtonEx;
class UITextFieldEx;

// The map screen (id 3): the map with the rider's position, in the mode its opener fixes when it
// loads.
// - Planning (openers 1 and 273): a search box with a start and an end field above the map, and under
//   the field the rider clicks or types in the list of earlier planning places. Its search plans the
//   route when both ends are places, or else searches places for the end that holds only typed text;
//   the answer opens the plan list or the station choice screen.
// - One transit route (openers 5 and 6): one plan drawn with its markers, and the destination bar
//   with its title, time and stations, whose button opens (or returns to) the plan's detail.
// - Bus line (opener 7): one line's course and stations, the chosen station marked and the first
//   three approaching buses, refreshed by its own poller while the screen is visible.
class MapViewController : public BaseViewController,
                          public RealbusTrackDelegate,
                          public MapViewDelegate,
                          public TableViewDataSource,
                          public TableViewDelegate,
                          public AlertViewDelegate {
    Q_OBJECT
public:
    enum Mode { Planning, TransitRoute, BusLine, Other };

    explicit MapViewController(QWidget* parent = nullptr);
    ~MapViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 3; }
    void setFilter(const FilterObjPtr& filter, qint64 flag) override;
    QString getBackTitle() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void onLocationChanged(const std::any& userLocation) override;

    // One transit route.
    void showTransit();
    void addTransitDestView(const QString& title, const QString& timeStr, const QString& stationStr,
        const QString& walkStr);
    // Places the icon and its text at (x, y) in the bar; answers the item's width.
    double addDestItemLabel(QWidget* bar, double x, double y, const QString& icon, const QString& text);
    void showTransitDest();
    // "%d天%d小时%d分钟" of the parts that are not 0, or "小于1分钟".
    [[nodiscard]] static QString routeTimeText(int days, int hours, int minutes);

    // Bus line.
    void showRealBus();
    void addMarker(const MapCoordinate& location, const QString& title, int type);
    void startRealBusTrack();
    void stopRealBusTrack();
    void onRealBusTrackResult(const RealbusResult& result) override;
    void onRealBusTrackFailed(int failedInRow) override;
    // The bus markers are greyed, with a note, after failed polls, until the next good answer.
    [[nodiscard]] bool busMarkersOutOfDate() const { return _busOutOfDate; }
    [[nodiscard]] QLabel* getOutOfDateLabel() const { return _outOfDateLabel; }

    // Planning: the search box and the list of planning places.
    void addSearchBox(double top);
    void addSuggestView();
    void resetSuggestViewHeight(double keyboardHeight, bool animated);
    void textFieldDidBeginEditing(UITextFieldEx* textField);
    void showSuggestView(int inputFlag);
    void hideSuggestView(bool endEditing);
    void keyboardWillShow(const QVariant& notification);
    // The keyboard-will-hide notification.
    void keyboardDidShow(const QVariant& notification);
    void doChangeStation();
    void doSearch();
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;
    void willDismissWithButtonIndex(AlertView* alertView, qint64 buttonIndex) override;

    // The list of planning places.
    int numberOfSectionsInTableView(TableView* tableView) override;
    int numberOfRowsInSection(TableView* tableView, int section) override;
    double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

    // Map view delegate.
    MapAnnotationViewPtr viewForAnnotation(MapView* mapView, const MapPointAnnotationPtr& annotation) override;
    MapOverlayViewPtr viewForOverlay(MapView* mapView, const MapOverlayPtr& overlay) override;
    void onClickedMapPoi(MapView* mapView, const MapPoi& poi) override;
    void onClickedMapBlank(MapView* mapView, const MapCoordinate& coordinate) override;
    void onDoubleClick(MapView* mapView, const MapCoordinate& coordinate) override;
    void onLongClick(MapView* mapView, const MapCoordinate& coordinate) override;

    // The mode of an opener's screen id.
    static Mode modeOf(qint64 fromFlag);
    [[nodiscard]] Mode mode() const { return modeOf(getFromFlag()); }

    [[nodiscard]] MapView* getMapView() const { return _mapView; }
    [[nodiscard]] RealbusTrackProvider* getBusTracker() const { return _busTracker.get(); }
    [[nodiscard]] const FilterObjPtr& getFilterObj() const { return _filterObj; }
    [[nodiscard]] bool isShowDone() const { return _isShowDone; }
    [[nodiscard]] bool isFirstLocation() const { return _isFirstLocation; }
    [[nodiscard]] RouteAnnotationPtr firstAnno() const { return _firstAnno; }
    [[nodiscard]] RouteAnnotationPtr secondAnno() const { return _secondAnno; }
    [[nodiscard]] RouteAnnotationPtr thirdAnno() const { return _thirdAnno; }
    [[nodiscard]] QWidget* getSearchBoxView() const { return searchBoxView; }
    [[nodiscard]] UITextFieldEx* getStartTextField() const { return startTextField; }
    [[nodiscard]] UITextFieldEx* getEndTextField() const { return endTextField; }
    [[nodiscard]] ImageView* getStartImageView() const { return startImageView; }
    [[nodiscard]] ImageView* getEndImageView() const { return endImageView; }
    [[nodiscard]] UIButtonEx* getChangeButton() const { return changeButton; }
    [[nodiscard]] UIButtonEx* getSearchButton() const { return searchButton; }
    [[nodiscard]] QWidget* getSuggestView() const { return suggestView; }
    [[nodiscard]] TableView* getSuggestTableView() const { return _suggestTableView; }
    [[nodiscard]] const QList<PoiInfo>& getSuggestDatas() const { return suggestDatas; }
    [[nodiscard]] double getKeyboardHeight() const { return keyboardHeight; }
    [[nodiscard]] int getInputFlag() const { return _inputFlag; }
    [[nodiscard]] int getStationType() const { return _stationType; }
    [[nodiscard]] const std::optional<MapPoiInfo>& getStartPoi() const { return _startPoi; }
    [[nodiscard]] const std::optional<MapPoiInfo>& getEndPoi() const { return _endPoi; }
    [[nodiscard]] QWidget* getTransitDestView() const { return transitDestView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] std::shared_ptr<MapBusLineResult> busLine() const;
    [[nodiscard]] std::shared_ptr<MapTransitRouteLine> transitRoute() const;
    void setBusMarkersOutOfDate(bool outOfDate);
    void fitRegion(double minLat, double maxLat, double minLng, double maxLng, double margin);
    // The rider's position becomes the start place "我的位置" (and the start field's text).
    void setMyLocationAsStart(const MapCoordinate& coordinate);
    void reloadSuggestDatas();
    [[nodiscard]] double suggestHeightBelow(const QWidget* field, double keyboard) const;
    void searchRefused();

    MapView* _mapView = nullptr;
    FilterObjPtr _filterObj;
    bool _isShowDone = false;
    bool _isFirstLocation = true;
    std::unique_ptr<RealbusTrackProvider> _busTracker;
    RouteAnnotationPtr _firstAnno;
    RouteAnnotationPtr _secondAnno;
    RouteAnnotationPtr _thirdAnno;
    QPointer<QWidget> transitDestView;

    // Planning.
    QWidget* searchBoxView = nullptr;
    UITextFieldEx* startTextField = nullptr;
    UITextFieldEx* endTextField = nullptr;
    ImageView* startImageView = nullptr;
    ImageView* endImageView = nullptr;
    UIButtonEx* changeButton = nullptr;
    UIButtonEx* searchButton = nullptr;
    QWidget* suggestView = nullptr;
    ImageView* suggestBackground = nullptr;
    TableView* _suggestTableView = nullptr;
    QList<PoiInfo> suggestDatas;
    double keyboardHeight = 0;
    int _inputFlag = -1;
    int _stationType = 0;
    std::optional<MapPoiInfo> _startPoi;
    std::optional<MapPoiInfo> _endPoi;
    std::shared_ptr<SearcherInterface> _mBDSearcher;
    std::unique_ptr<FavoriteProvider> _favoriteProvider;
    bool _busOutOfDate = false;
    QLabel* _outOfDateLabel = nullptr;
};
