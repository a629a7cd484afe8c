/*
 * Shows a map screen in one of three uses picked from the screen's from-flag: planning a trip
 * between two places typed into a search box, drawing one transit route with a summary bar, or
 * drawing one bus line with live bus markers. The filter object handed in carries the route or bus
 * line in mTag and extra data in mObjs. The show methods draw that data once, guarded by
 * _isShowDone, when the screen appears. In planning mode a list of saved planning places drops
 * below the field being edited and is sized against the keyboard. The search sends either a
 * transit search or a place lookup, and onProviderResponse opens the next page with a new filter
 * built from the answer. The map calls back only while the screen is visible, because
 * viewWillAppear sets its delegate and viewWillDisappear clears it; bus tracking starts and stops
 * on the same two events.
 */
#include "screens/bus/MapViewController.h"

#include "app/ViewController.h"
#include "config/AppConfig.h"
#include "controls/UIButtonEx.h"
#include "controls/UITextFieldEx.h"
#include "data/UserInfo.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KeyboardNotifier.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitView.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/ViewTag.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapPoiResult.h"
#include "platform/mapkit/MapPolyline.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "platform/mapkit/MapUserLocation.h"
#include "platform/mapkit/MapView.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/RouteAnnotationViews.h"
#include "screens/bus/StationListViewController.h"
#include "screens/bus/TransitDetailViewController.h"
#include "screens/bus/TransitListViewController.h"
#include "search/SearcherInterface.h"
#include "store/FavoriteProvider.h"
#include "util/Fonts.h"
#include "util/MExtens.h"
#include "util/Tools.h"

#include <QEvent>
#include <QLabel>
#include <QVariantAnimation>
#include <QVector>

#include <algorithm>
#include <cfloat>
#include <optional>

namespace {

// Name under which the page-view time is logged to analytics, from viewWillAppear to
// viewWillDisappear.
const char* const kPageName = "地图浏览";
// Zoom level the map starts at in viewDidLoad, before a fitted route or line region replaces it.
constexpr double kZoomLevel = 16;
// Degrees added to a fitted span in fitRegion: 0.03 for the bus line, 0.01 for a transit route.
constexpr double kBusLineMargin = 0.03;
constexpr double kTransitMargin = 0.01;
// Heights of a planning-place row and of the clear-history row that ends the list;
// suggestHeightBelow adds them up to size the list.
constexpr double kSuggestRowHeight = 35;
constexpr double kClearRowHeight = 28;
// Pixels kept free between the foot of the list and the keyboard.
constexpr double kKeyboardGap = 10;
// Tags for the background and table inside suggestView, and for the name and address labels inside
// a list cell; cellForRowAtIndexPath finds the cell labels by tag to refill reused cells.
constexpr int kBackgroundTag = 1000;
constexpr int kTableTag = 2000;
constexpr int kNameTag = 1000;
constexpr int kAddressTag = 2000;
// Text put in the start field when the rider's position is used as the start.
const char* const kMyLocation = "我的位置";
// Progress text shown while a search runs, and the dialog text shown for a failed, refused or
// empty answer.
const char* const kBusyText = "正在搜索中...";
const char* const kFailedText = "没有搜索到相关信息！";
// Bus markers out of date are drawn this faint.
constexpr double kOutOfDateAlpha = 0.35;
// The extremes start here, so the first station replaces them (as the map kit's float maximum).
constexpr double kNoMinimum = 3.4028234663852886e38;

// The rider's position as the root container hands it on: the map kit's user-location record.
std::optional<MapUserLocation> userLocationOf(const std::any& location)
{
    // Accepts either the record itself or a shared pointer to it; a null pointer or any other
    // stored type yields no position.
    if (const auto* value = std::any_cast<MapUserLocation>(&location))
        return *value;
    if (const auto* pointer = std::any_cast<MapUserLocationPtr>(&location); pointer && *pointer)
        return **pointer;
    return std::nullopt;
}

// Turns floating layout values into a widget geometry; QRectF::toRect rounds them to whole pixels.
QRect frameOf(double x, double y, double width, double height)
{
    return QRectF(x, y, width, height).toRect();
}

// Gives both planning fields the same look: padded, left-aligned, transparent and borderless, with
// text in the given colour, a clear button while editing, and the field emptied.
void dressField(UITextFieldEx* field, quint32 color, const QString& placeholder)
{
    field->setPadding(true, 3, 5, 3, 5);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 16));
    field->setClearButtonMode(UITextFieldEx::ClearButtonWhileEditing);
    field->setPlaceholderText(placeholder);
    field->setText(QString());
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                             .arg(Tools::colorWithHex(color).name()));
}

// City name read from app configuration and passed to every search in doSearch as the city to
// search in.
QString cityName()
{
    return AppConfig::text(QStringLiteral("city/name"));
}

} // namespace

MapViewController::MapViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

// Clears the delegates of the tracker and the map so neither can call back into a screen that is
// being destroyed.
MapViewController::~MapViewController()
{
    // The keyboard notifications stop reaching the screen before it is gone.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (_busTracker)
        _busTracker->setDelegate(nullptr);
    if (_mapView)
        _mapView->setDelegate(nullptr);
}

// Maps the from-flag to the screen's use. Flags 1 and 273 plan a trip, 5 and 6 show one transit
// route, and 7 shows one bus line. Every other flag gives Other, which viewDidLoad sets up like
// the route modes, without a search box.
MapViewController::Mode MapViewController::modeOf(qint64 fromFlag)
{
    switch (fromFlag) {
    case 1:
    case 273:
        return Planning;
    case 5:
    case 6:
        return TransitRoute;
    case 7:
        return BusLine;
    default:
        return Other;
    }
}

// A null filter keeps the one already held; the flag is ignored.
void MapViewController::setFilter(const FilterObjPtr& filter, qint64 flag)
{
    Q_UNUSED(flag)
    if (filter)
        _filterObj = filter;
}

// The back button carries the filter's key only on route and bus line screens (flags 5, 6 and 7);
// every other screen gets an empty title.
QString MapViewController::getBackTitle()
{
    const qint64 from = getFromFlag();
    if (_filterObj && (from == 5 || from == 6 || from == 7))
        return _filterObj->mKey;
    return QString();
}

// mTag holds either a transit route or a bus line. any_cast on a pointer returns null for the
// other type, so each of these two getters yields null instead of throwing when the tag holds
// something else.
std::shared_ptr<MapTransitRouteLine> MapViewController::transitRoute() const
{
    if (!_filterObj)
        return nullptr;
    const auto* route = std::any_cast<std::shared_ptr<MapTransitRouteLine>>(&_filterObj->mTag);
    return route ? *route : nullptr;
}

std::shared_ptr<MapBusLineResult> MapViewController::busLine() const
{
    if (!_filterObj)
        return nullptr;
    const auto* line = std::any_cast<std::shared_ptr<MapBusLineResult>>(&_filterObj->mTag);
    return line ? *line : nullptr;
}

// ---- Set-up ----

void MapViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();

    // 1. The planning mode puts its search box above the map; the other modes give the map the screen.
    double mapTop = 0;
    // The box is built first so its height is known when the map is placed below it.
    if (mode() == Planning) {
        addSearchBox(0);
        mapTop = searchBoxView->height();
    }
    // The map fills the screen below the box. Raising the box afterwards keeps it above the map
    // widget, which was created later.
    _mapView = new MapView(frameOf(0, mapTop, getMyWidth(), getMyHeight() - mapTop), this);
    _mapView->show();
    if (searchBoxView)
        searchBoxView->raise();

    // 2. The rider's position, when one is known, or the default centre.
    _isFirstLocation = true;
    // Default centre from app configuration, used while no position is known.
    MapCoordinate center { AppConfig::number(QStringLiteral("city/centerLat")),
        AppConfig::number(QStringLiteral("city/centerLng")) };
    const std::optional<MapUserLocation> location = userLocationOf(getMyLocation());
    // A position whose latitude or longitude is exactly zero counts as unknown. _isFirstLocation
    // then stays true, so the first fix in onLocationChanged recentres the map and fills the start
    // field.
    if (location && location->coordinate.latitude != 0 && location->coordinate.longitude != 0) {
        _isFirstLocation = false;
        center = location->coordinate;
        if (mode() == Planning)
            setMyLocationAsStart(center);
    }
    // 3.
    _mapView->setCenterCoordinate(center);
    _mapView->setZoomLevel(kZoomLevel);
    _mapView->setUserTrackingMode(0);
    _mapView->setShowsUserLocation(true);
    // A known position is drawn at once instead of waiting for the next location update.
    if (location && !_isFirstLocation)
        _mapView->updateLocationData(*location);

    if (mode() == Planning) {
        // 4.
        addSuggestView();
        // On every system version except 5.0 the list follows the keyboard. The show notification
        // shrinks the list above the keyboard; the hide notification goes to keyboardDidShow,
        // which sizes the list as if no keyboard took room.
        if (MainScreen::systemVersion() != 5.0) {
            KeyboardNotifier::ensureStarted();
            NotificationCenter& center = NotificationCenter::defaultCenter();
            center.addObserver(this, KeyboardNotifier::willShowNotification,
                [this](const QVariant& object) { keyboardWillShow(object); });
            center.addObserver(this, KeyboardNotifier::willHideNotification,
                [this](const QVariant& object) { keyboardDidShow(object); });
        }
        // The searcher and the favourites store are made only in planning mode; doSearch makes the
        // searcher again if it is missing.
        _mBDSearcher = createMKSearcher();
        _favoriteProvider = std::make_unique<FavoriteProvider>();
    } else {
        // 5.
        _isShowDone = false;
        if (mode() == BusLine) {
            // Only the bus line mode gets a tracker; it receives the user's guid when user info
            // exists.
            _busTracker = std::make_unique<RealbusTrackProvider>();
            _busTracker->setDelegate(this);
            if (const auto user = getUserInfo())
                _busTracker->setGuid(user->guid);
        }
    }
}

// Fills the start field with the my-location text and sets the start place to a name and point
// only. doSearch then treats the start as known and does not look it up.
void MapViewController::setMyLocationAsStart(const MapCoordinate& coordinate)
{
    const QString name = QString::fromUtf8(kMyLocation);
    startTextField->setText(name);
    MapPoiInfo place;
    place.name = name;
    place.pt = coordinate;
    _startPoi = place;
}

void MapViewController::viewWillAppear(bool animated)
{
    // On each appearance the map becomes a delegate target again and a planning list reloads and
    // resizes. The route or line is drawn only the first time, through _isShowDone, while bus
    // tracking restarts every time.
    BaseViewController::viewWillAppear(animated);
    _mapView->viewWillAppear();
    _mapView->setDelegate(this);
    if (mode() == Planning) {
        reloadSuggestDatas();
        resetSuggestViewHeight(keyboardHeight, false);
    }
    if (mode() == BusLine) {
        showRealBus();
        startRealBusTrack();
    } else {
        showTransit();
    }
    AnalyticsClient::beginLogPageView(QString::fromUtf8(kPageName));
}

void MapViewController::viewWillDisappear(bool animated)
{
    // Stops map callbacks and bus tracking while the screen is hidden; viewWillAppear restarts
    // both.
    BaseViewController::viewWillDisappear(animated);
    _mapView->viewWillDisappear();
    _mapView->setDelegate(nullptr);
    stopRealBusTrack();
    AnalyticsClient::endLogPageView(QString::fromUtf8(kPageName));
}

// Each fix moves the rider's marker. Only the first fix, when viewDidLoad had no position,
// recentres a planning map and fills the start field if it is still empty.
void MapViewController::onLocationChanged(const std::any& userLocation)
{
    const std::optional<MapUserLocation> location = userLocationOf(userLocation);
    if (!location || !_mapView)
        return;
    _mapView->updateLocationData(*location);
    if (_isFirstLocation) {
        _isFirstLocation = false;
        if (mode() == Planning) {
            _mapView->setCenterCoordinate(location->coordinate);
            if (startTextField && startTextField->text().isEmpty())
                setMyLocationAsStart(location->coordinate);
        }
    }
}

// ---- Bus line ----

void MapViewController::showRealBus()
{
    // Draws the line's stations, its course and its region, once per screen, and only in bus line
    // mode with a line in the filter.
    const std::shared_ptr<MapBusLineResult> line = busLine();
    if (mode() != BusLine || _isShowDone || !line)
        return;
    _isShowDone = true;

    // mObjs may hold the name of the station the rider picked, which then gets its own marker.
    // Anything else in mObjs leaves the name null, so no station matches.
    const QString selectedName = _filterObj->mObjs.has_value() && std::any_cast<QString>(&_filterObj->mObjs)
        ? std::any_cast<QString>(_filterObj->mObjs)
        : QString();
    // The extremes start so the first station replaces both: the minimum at kNoMinimum and the
    // maximum at 0.
    double minLat = kNoMinimum, maxLat = 0, minLng = kNoMinimum, maxLng = 0;
    const MapBusLineResult::BusStation* start = nullptr;
    const MapBusLineResult::BusStation* end = nullptr;
    const MapBusLineResult::BusStation* selected = nullptr;
    const qsizetype count = line->busStations.size();
    for (qsizetype i = 0; i < count; ++i) {
        const MapBusLineResult::BusStation& station = line->busStations.at(i);
        minLat = std::min(minLat, station.location.latitude);
        maxLat = std::max(maxLat, station.location.latitude);
        minLng = std::min(minLng, station.location.longitude);
        maxLng = std::max(maxLng, station.location.longitude);
        // The first station gets the start marker and the last one gets the end marker, both added
        // after the loop; with a single station only the start is set. Stations in between get
        // plain markers.
        if (i == 0)
            start = &station;
        else if (i == count - 1)
            end = &station;
        else
            addMarker(station.location, station.title, RouteAnnotation::Station);
        // A picked station gets one more marker on top of its plain, start or end marker; if
        // several stations share the name, the last match wins.
        if (!selectedName.isNull() && station.title == selectedName)
            selected = &station;
    }
    if (start)
        addMarker(start->location, start->title, RouteAnnotation::Start);
    if (end)
        addMarker(end->location, end->title, RouteAnnotation::End);
    if (selected)
        addMarker(selected->location, selected->title, RouteAnnotation::SelectedStation);

    // The whole course as one polyline over one contiguous array of map points.
    QVector<MapPoint> points;
    // The points of all steps are joined in order, because polylineWithPoints takes one pointer
    // and a count.
    for (const MapBusLineResult::BusStep& step : line->busSteps)
        points += QVector<MapPoint>(step.points.begin(), step.points.end());
    if (!points.isEmpty())
        _mapView->addOverlay(MapPolyline::polylineWithPoints(points.constData(), points.size()));

    // A line without stations has no region of its own: the map keeps its centre.
    if (count > 0)
        fitRegion(minLat, maxLat, minLng, maxLng, kBusLineMargin);
}

// Example: latitudes 30.0 to 30.2 and longitudes 120.0 to 120.1 give the centre (30.1, 120.05) and
// half-extents 0.1 and 0.05. The span is 2 × 0.1 + 0.03 = 0.23 with the bus line margin. The
// square region passes through regionThatFits and is set with animation.
void MapViewController::fitRegion(double minLat, double maxLat, double minLng, double maxLng, double margin)
{
    MapCoordinateRegion region;
    region.center = { (minLat + maxLat) / 2, (minLng + maxLng) / 2 };
    // A span is the region's whole height and width: twice the larger distance from the centre,
    // so that every point given stays on the map, plus the margin.
    const double span = 2 * std::max(maxLat - region.center.latitude, maxLng - region.center.longitude) + margin;
    region.span = { span, span };
    _mapView->setRegion(_mapView->regionThatFits(region), true);
}

// Every marker on this screen is a RouteAnnotation, and its type picks its look in
// RouteAnnotationViews.
void MapViewController::addMarker(const MapCoordinate& location, const QString& title, int type)
{
    auto marker = std::make_shared<RouteAnnotation>();
    marker->coordinate = location;
    marker->title = title;
    marker->setType(type);
    _mapView->addAnnotation(marker);
}

// Tracks the shown line. The station id comes from the picked station name in mObjs through
// RealBusViewController::stationIdOf, and is empty when no name was picked.
void MapViewController::startRealBusTrack()
{
    const std::shared_ptr<MapBusLineResult> line = busLine();
    if (mode() != BusLine || !_busTracker || !line)
        return;
    const auto* station = std::any_cast<QString>(&_filterObj->mObjs);
    _busTracker->setBusUid(line->uid);
    _busTracker->setStationUid(station ? RealBusViewController::stationIdOf(*station) : QString());
    _busTracker->startTrackBusline();
}

void MapViewController::stopRealBusTrack()
{
    if (mode() == BusLine && _busTracker)
        _busTracker->stopTrackBusline();
}

// failedInRow counts the tracker's failures in a row; below staleAfterFailures nothing changes.
void MapViewController::onRealBusTrackFailed(int failedInRow)
{
    // The markers of the last good answer stay, but no longer pass for current.
    if (failedInRow >= RealbusTrackProvider::staleAfterFailures)
        setBusMarkersOutOfDate(true);
}

// Switches the three bus markers and the notice label between current and out of date; a call with
// the state already held returns at once.
void MapViewController::setBusMarkersOutOfDate(bool outOfDate)
{
    if (outOfDate == _busOutOfDate)
        return;
    _busOutOfDate = outOfDate;
    // The notice label is made on the first switch to out of date and is only shown or hidden
    // after that. It spans the screen's top 20 pixels on a half-clear grey.
    if (outOfDate && !_outOfDateLabel) {
        _outOfDateLabel = new QLabel(QStringLiteral("实时信息已过期"), this);
        _outOfDateLabel->setGeometry(0, 0, qRound(getMyWidth()), 20);
        _outOfDateLabel->setAutoFillBackground(true);
        QPalette palette = _outOfDateLabel->palette();
        palette.setColor(QPalette::Window, Tools::colorWithHex(0xF4F4F4, 0.8));
        palette.setColor(QPalette::WindowText, Tools::colorWithHex(0x999999));
        _outOfDateLabel->setPalette(palette);
        _outOfDateLabel->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 12));
        _outOfDateLabel->setAlignment(Qt::AlignCenter);
    }
    // Raised on every switch so it lies above sibling widgets added since it was made.
    if (_outOfDateLabel) {
        _outOfDateLabel->setVisible(outOfDate);
        _outOfDateLabel->raise();
    }
    // Views already on the map are dimmed or restored here; views made later get their alpha in
    // viewForAnnotation.
    for (const RouteAnnotationPtr& marker : { _firstAnno, _secondAnno, _thirdAnno })
        if (marker)
            if (const MapAnnotationViewPtr view = _mapView->viewForAnnotation(marker))
                view->alpha = outOfDate ? kOutOfDateAlpha : 1.0;
    _mapView->update();
}

void MapViewController::onRealBusTrackResult(const RealbusResult& result)
{
    // A good answer first clears the out-of-date state, which restores the old markers and hides
    // the notice. The old bus markers are then removed and their pointers reset.
    setBusMarkersOutOfDate(false);
    for (RouteAnnotationPtr* marker : { &_firstAnno, &_secondAnno, &_thirdAnno }) {
        if (*marker) {
            _mapView->removeAnnotation(*marker);
            marker->reset();
        }
    }
    // From the last bus shown down to the first, so the first bus is drawn on top.
    const int shown = int(std::min<qsizetype>(result.buss.size(), 3));
    for (int i = shown - 1; i >= 0; --i) {
        const BusInfo& bus = result.buss.at(i);
        auto marker = std::make_shared<RouteAnnotation>();
        // The bus point holds longitude in x and latitude in y.
        marker->coordinate = { bus.pt.y(), bus.pt.x() };
        marker->setType(RouteAnnotation::FirstBus + i);
        (i == 0 ? _firstAnno : i == 1 ? _secondAnno : _thirdAnno) = marker;
        _mapView->addAnnotation(marker);
    }
}

// ---- Map view delegate ----

MapAnnotationViewPtr MapViewController::viewForAnnotation(MapView* mapView, const MapPointAnnotationPtr& annotation)
{
    MapAnnotationViewPtr view = RouteAnnotationViews::getRouteAnnotationView(mapView, annotation);
    // Views are reused: a bus marker's view takes the current freshness, any other is opaque.
    if (view) {
        const bool busMarker
            = annotation && (annotation == _firstAnno || annotation == _secondAnno || annotation == _thirdAnno);
        view->alpha = busMarker && _busOutOfDate ? kOutOfDateAlpha : 1.0;
    }
    return view;
}

MapOverlayViewPtr MapViewController::viewForOverlay(MapView* mapView, const MapOverlayPtr& overlay)
{
    return RouteAnnotationViews::viewForOverlay(mapView, overlay);
}

// Any tap, double tap or long press on the map closes the planning list and takes the focus from
// both fields.
void MapViewController::onClickedMapPoi(MapView*, const MapPoi&)
{
    hideSuggestView(true);
}

void MapViewController::onClickedMapBlank(MapView*, const MapCoordinate&)
{
    hideSuggestView(true);
}

void MapViewController::onDoubleClick(MapView*, const MapCoordinate&)
{
    hideSuggestView(true);
}

void MapViewController::onLongClick(MapView*, const MapCoordinate&)
{
    hideSuggestView(true);
}

// ---- One transit route ----

QString MapViewController::routeTimeText(int days, int hours, int minutes)
{
    QString text;
    if (days >= 1)
        text += QStringLiteral("%1天").arg(days);
    if (hours >= 1)
        text += QStringLiteral("%1小时").arg(hours);
    if (minutes >= 1)
        text += QStringLiteral("%1分钟").arg(minutes);
    return text.isEmpty() ? QStringLiteral("小于1分钟") : text;
}

void MapViewController::showTransit()
{
    // Drawn only for flags 5 and 6, only once, and only when the filter holds a route.
    const qint64 from = getFromFlag();
    const std::shared_ptr<MapTransitRouteLine> route = transitRoute();
    if ((from != 5 && from != 6) || _isShowDone || !route)
        return;
    _isShowDone = true;

    // 1.
    const QList<MapPointAnnotationPtr> markers = _mapView->annotations();
    _mapView->removeAnnotations(markers);
    _mapView->removeOverlays(_mapView->overlays());

    // 2. The first step's instruction titles the start (a route without steps leaves it untitled).
    const QList<MapTransitStepPtr>& steps = route->steps;
    // A missing end falls back to a zero coordinate for its marker, but it is kept out of the
    // region below.
    const MapCoordinate startAt = route->starting ? route->starting->location : MapCoordinate {};
    const MapCoordinate endAt = route->terminal ? route->terminal->location : MapCoordinate {};
    addMarker(
        startAt, steps.isEmpty() || !steps.first() ? QString() : steps.first()->instruction, RouteAnnotation::Start);

    // 3. An entrance marker for every step after the first; stations ridden and course points counted.
    int stations = 0;
    qsizetype pointCount = 0;
    for (qsizetype k = 0; k < steps.size(); ++k) {
        const MapTransitStepPtr& step = steps.at(k);
        if (!step)
            continue;
        // The first step's entrance is the route's start, which already has a marker. Later
        // entrances get a rail or bus node according to the step type.
        if (k > 0 && step->entrance) {
            addMarker(step->entrance->location, step->instruction,
                step->stepType == MapTransitStep::Subway ? RouteAnnotation::RailNode : RouteAnnotation::BusNode);
        }
        // Stations ridden are the sum of passStationNum; steps without vehicle info add nothing.
        if (step->vehicleInfo)
            stations += step->vehicleInfo->passStationNum;
        // Points are counted first so the joined array below is reserved once.
        pointCount += step->points.size();
    }

    // 4. and 5.
    const QString timeStr = routeTimeText(route->duration.dates, route->duration.hours, route->duration.minutes);
    const QString stationStr = QStringLiteral("共%1站").arg(stations);
    addTransitDestView(route->title, timeStr, stationStr, QString());

    // 6.
    addMarker(endAt, QString(), RouteAnnotation::End);

    // 7. The course as one polyline over one contiguous array; the extremes of its points, and of the
    // route's two ends, so that the region holds the whole route.
    double minLat = kNoMinimum, maxLat = 0, minLng = kNoMinimum, maxLng = 0;
    // Widens the four extremes so they hold one coordinate.
    const auto extend = [&](const MapCoordinate& at) {
        minLat = std::min(minLat, at.latitude);
        maxLat = std::max(maxLat, at.latitude);
        minLng = std::min(minLng, at.longitude);
        maxLng = std::max(maxLng, at.longitude);
    };
    if (pointCount > 0) {
        QVector<MapPoint> points;
        points.reserve(pointCount);
        for (const MapTransitStepPtr& step : steps) {
            if (step)
                points += QVector<MapPoint>(step->points.begin(), step->points.end());
        }
        _mapView->addOverlay(MapPolyline::polylineWithPoints(points.constData(), points.size()));
        // The region's extremes come from the course points converted back to coordinates, plus
        // the route's two ends.
        for (const MapPoint& point : points)
            extend(MapGeometry::coordinateForMapPoint(point));
    }
    if (route->starting)
        extend(startAt);
    if (route->terminal)
        extend(endAt);

    // 8.
    if (minLat <= maxLat)
        fitRegion(minLat, maxLat, minLng, maxLng, kTransitMargin);
}

// Pins a bar 60 pixels tall to the screen's foot, with a one-pixel line on top. The bar holds the
// route title, the time and station count, and an arrow button that calls showTransitDest.
void MapViewController::addTransitDestView(
    const QString& title, const QString& timeStr, const QString& stationStr, const QString& walkStr)
{
    Q_UNUSED(walkStr)
    const double W = getMyWidth();
    const double barHeight = 60;
    auto* bar
        = new KitView(frameOf(0, getMyHeight() - barHeight, W, barHeight), Tools::colorWithHex(0xF4F4F4), 0, this);
    new KitView(frameOf(0, 0, W, 1), Tools::colorWithHex(0xADADAD), 0, bar);

    const KitImage arrow = KitImage::named(QStringLiteral("btn_arrow_r"));
    // The button sits 10 pixels from the right edge, 8 pixels below the bar's vertical middle; the
    // title's width stops 10 pixels short of it.
    auto* button = new KitButton(frameOf(W - 45 - 10, (barHeight - 28) / 2 + 8, 45, 28), bar);
    button->setObjectName(QStringLiteral("transitDestButton"));
    auto* arrowView = new ImageView(arrow, button);
    arrowView->setGeometry(20, 0, arrow.size().width(), arrow.size().height());
    connect(button, &QAbstractButton::clicked, this, &MapViewController::showTransitDest);

    auto* titleLabel = new QLabel(bar);
    titleLabel->setObjectName(QStringLiteral("transitDestTitle"));
    titleLabel->setGeometry(frameOf(5, 5, W - 45 - 10 - 10, 20));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 15));
    Tools::setTextColor(titleLabel, Tools::colorWithHex(0x458B00));
    titleLabel->setText(title);

    // The second row starts below the title: 5 top margin, 20 title height, then 2 + 5 gap gives
    // 32.
    const double rowY = 5 + 20 + 2 + 5;
    const double timeWidth = addDestItemLabel(bar, 5, rowY, QStringLiteral("ic_time_step"), timeStr);
    // The station item starts at the time item's width plus 12, counted from 0; since the time
    // item starts at x 5, that leaves a 7-pixel gap after it.
    addDestItemLabel(bar, timeWidth + 12, rowY, QStringLiteral("ic_subway_step"), stationStr);
    bar->show();
    transitDestView = bar;
}

// Places the icon at (x, y) and the label 3 pixels to its right. The label's height is the smaller
// of the text height and the icon height, and the label is centred on the icon. Returns the width
// of the pair, not counting x.
double MapViewController::addDestItemLabel(QWidget* bar, double x, double y, const QString& icon, const QString& text)
{
    const KitImage image = KitImage::named(icon);
    const QSize iconSize = image.size();
    auto* iconView = new ImageView(image, bar);
    iconView->setGeometry(frameOf(x, y, iconSize.width(), iconSize.height()));

    auto* label = new QLabel(bar);
    label->setObjectName(icon + QStringLiteral("Text"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 12));
    Tools::setTextColor(label, Tools::colorWithHex(0x666666));
    label->setText(text);
    const QSize textSize = label->fontMetrics().size(Qt::TextSingleLine, text);
    const double labelHeight = std::min<double>(textSize.height(), iconSize.height());
    label->setGeometry(
        frameOf(x + iconSize.width() + 3, y + (iconSize.height() - labelHeight) / 2, textSize.width(), labelHeight));
    return iconSize.width() + 3 + textSize.width();
}

void MapViewController::showTransitDest()
{
    // From flag 6 the bar's button goes back instead of opening the detail page.
    if (getFromFlag() == 6) {
        goBack();
        return;
    }
    if (!_filterObj)
        return;
    // The same filter goes on to the detail page, with mFlag set to 3 first.
    _filterObj->mFlag = 3;
    if (ViewController* root = getMyViewController())
        root->showPage(this, new TransitDetailViewController, _filterObj);
}

// ---- Planning: the search box ----

void MapViewController::addSearchBox(double top)
{
    const double W = getMyWidth();
    const KitImage changeImage = KitImage::named(QStringLiteral("btn_changed_normal"));
    const KitImage searchImage = KitImage::named(QStringLiteral("btn_search_normal"));
    const QSize changeSize = changeImage.size();

    // 1.
    searchBoxView = new KitView(frameOf(0, top, W, changeSize.height() + 16), Qt::white, 0, this);

    // 2.
    changeButton = new UIButtonEx(frameOf(8, 8, changeSize.width(), changeSize.height()), searchBoxView);
    changeButton->setImage(changeImage);
    changeButton->setTouchEdgeInsets(QMarginsF(30, 10, 10, 20));
    connect(changeButton, &QAbstractButton::clicked, this, &MapViewController::doChangeStation);

    // 3.
    const double inputHeight = KitImage::named(QStringLiteral("input_background")).size().height();
    // The gap between the fields is 8 when the button is at least two input backgrounds plus 8
    // pixels tall, else 6; each field gets half of what is left. Example: button 60, input
    // background 26 gives 60 ≥ 60, gap 8, fields 26 each.
    const bool roomy = changeSize.height() >= inputHeight * 2 + 8;
    const double gap = roomy ? 8 : 6;
    const double fieldHeight = (changeSize.height() - gap) / 2;

    // 4. and 5.
    const double fieldX = 8 + changeSize.width() + 8 + 20;
    const double fieldWidth = W - fieldX - 16 - searchImage.size().width();
    startTextField = new UITextFieldEx(searchBoxView);
    startTextField->setGeometry(frameOf(fieldX, 8, fieldWidth, fieldHeight));
    dressField(startTextField, 0x009966, QStringLiteral("请输入起点"));
    startImageView = new ImageView(KitImage::named(QStringLiteral("map_imgV_startImage")), searchBoxView);
    startImageView->setGeometry(frameOf(fieldX - 20, 8 + 7, 16, 16));

    // 6.
    endTextField = new UITextFieldEx(searchBoxView);
    endTextField->setGeometry(frameOf(fieldX, 8 + fieldHeight + gap, fieldWidth, fieldHeight));
    dressField(endTextField, 0xFF6600, QStringLiteral("请输入终点"));
    endImageView = new ImageView(KitImage::named(QStringLiteral("map_imgV_endImage")), searchBoxView);
    endImageView->setGeometry(frameOf(fieldX - 20, endTextField->y() + 7, 16, 16));

    for (UITextFieldEx* field : { startTextField, endTextField }) {
        field->installEventFilter(this);
        // Typing (the clear button too) forgets the field's place and begins editing the field; the
        // return key does nothing.
        connect(field, &QLineEdit::textEdited, this, [this, field] {
            (field == startTextField ? _startPoi : _endPoi).reset();
            textFieldDidBeginEditing(field);
        });
    }

    // 7.
    new KitView(frameOf(fieldX - 20, fieldHeight + 10, fieldWidth + 20, 0.5), Tools::colorWithHex(0xE0E0E0), 0,
        searchBoxView);

    // 8.
    searchButton
        = new UIButtonEx(frameOf(fieldX + fieldWidth + 8, 8, changeSize.width(), changeSize.height()), searchBoxView);
    searchButton->setImage(searchImage);
    searchButton->setTouchEdgeInsets(QMarginsF(5, 10, 10, 20));
    connect(searchButton, &QAbstractButton::clicked, this, &MapViewController::doSearch);
}

bool MapViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Editing begins with the rider's click on a field (or typing in it, above). The focus alone
    // does not begin it: the screen hands it to the start field as it appears, when the screen it
    // covers or uncovers lets the focus go, and a list opened then would lie over the end field.
    if (event->type() == QEvent::MouseButtonPress && (watched == startTextField || watched == endTextField))
        textFieldDidBeginEditing(static_cast<UITextFieldEx*>(watched));
    return BaseViewController::eventFilter(watched, event);
}

// ---- Planning: the list of planning places ----

double MapViewController::suggestHeightBelow(const QWidget* field, double keyboard) const
{
    // Free room from the field's foot down to the keyboard, minus the gap. When the list needs
    // less, it shrinks to the rows plus one pixel, because the table inside is one pixel shorter
    // than the list. Example: three places need 3 × 35 + 28 = 133, so with 400 free the list is
    // 134. With no places, the free room is returned as is.
    double height = getMyHeight() - (field->y() + field->height()) - kKeyboardGap - keyboard;
    const double needed = suggestDatas.size() * kSuggestRowHeight + kClearRowHeight;
    if (!suggestDatas.isEmpty() && height > needed)
        height = needed + 1;
    return height;
}

void MapViewController::addSuggestView()
{
    reloadSuggestDatas();
    // 1.
    const double height = suggestHeightBelow(startTextField, 0);
    // 2.
    const double width = startTextField->width() - 4;
    suggestView = new QWidget(this);
    suggestView->setGeometry(
        frameOf(startTextField->x() + 2, startTextField->y() + startTextField->height(), width, height));
    // The table fills with its palette's window colour, which would be the window's black here.
    QPalette listPalette = suggestView->palette();
    listPalette.setColor(QPalette::Window, Qt::white);
    suggestView->setPalette(listPalette);
    // A stretchable background frames a table inset 1 pixel on the left, on the right and at the
    // foot.
    suggestBackground = new ImageView(
        KitImage::named(QStringLiteral("bg_suggest_list_bottom")).stretchableImage(9, 3), suggestView);
    suggestBackground->setGeometry(frameOf(0, 0, width, height));
    ViewTag::setTag(suggestBackground, kBackgroundTag);
    _suggestTableView = new TableView(frameOf(1, 0, width - 2, height - 1), suggestView);
    ViewTag::setTag(_suggestTableView, kTableTag);
    // A tap on the list must not take the focus: hiding the list would hand it on to a field,
    // which opens the list again.
    _suggestTableView->setFocusPolicy(Qt::NoFocus);
    // This screen serves as both the table's data source and its delegate.
    _suggestTableView->setDataSource(this);
    _suggestTableView->setDelegate(this);
    _suggestTableView->reloadData();
    // 3.
    suggestView->hide();
    keyboardHeight = 0;
    _inputFlag = -1;
}

void MapViewController::reloadSuggestDatas()
{
    // addSuggestView reloads before viewDidLoad makes the provider, so a provider is made here
    // when missing. A failed read leaves the list empty.
    if (!_favoriteProvider)
        _favoriteProvider = std::make_unique<FavoriteProvider>();
    suggestDatas = _favoriteProvider->getFavorites(FavoriteProvider::Suggests).value_or(QList<PoiInfo>());
    if (_suggestTableView)
        _suggestTableView->reloadData();
}

void MapViewController::resetSuggestViewHeight(double keyboard, bool animated)
{
    if (!suggestView)
        return;
    // Sized for the field being edited: the end field when _inputFlag is 1, the start field
    // otherwise.
    const QWidget* field = _inputFlag == 1 ? endTextField : startTextField;
    // Negative room becomes 0. An unchanged height returns early, so no animation starts for
    // nothing.
    const int height = qRound(std::max(0.0, suggestHeightBelow(field, keyboard)));
    if (height == suggestView->height())
        return;
    // Resizes the three parts together, the table kept one pixel shorter and never below 0.
    const auto apply = [this](int value) {
        suggestView->resize(suggestView->width(), value);
        suggestBackground->resize(suggestBackground->width(), value);
        _suggestTableView->resize(_suggestTableView->width(), std::max(0, value - 1));
    };
    if (!animated) {
        apply(height);
        return;
    }
    // The animation is parented to the list, so it goes with it, and deletes itself when it stops;
    // each frame goes through apply over 300 ms.
    auto* anim = new QVariantAnimation(suggestView);
    anim->setObjectName(QStringLiteral("anim"));
    anim->setStartValue(suggestView->height());
    anim->setEndValue(height);
    anim->setDuration(300);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    connect(
        anim, &QVariantAnimation::valueChanged, suggestView, [apply](const QVariant& value) { apply(value.toInt()); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// Opens the list only when there are places and the edited field changed. Hiding resets _inputFlag
// to -1, so the next click on the same field opens the list again.
void MapViewController::textFieldDidBeginEditing(UITextFieldEx* textField)
{
    if (suggestDatas.isEmpty())
        return;
    const int flag = textField == endTextField ? 1 : 0;
    if (_inputFlag != flag) {
        _inputFlag = flag;
        showSuggestView(flag);
    }
}

// Moves the list under the given field. A hidden list is shown and raised at its current height; a
// visible one animates to the height for the new field.
void MapViewController::showSuggestView(int inputFlag)
{
    AnalyticsClient::endEvent(QStringLiteral("PRAXO_ANALYTICS_MYGOTO_CLICK_HISTORY"));
    if (!suggestView)
        return;
    const QWidget* field = inputFlag == 1 ? endTextField : startTextField;
    suggestView->move(suggestView->x(), field->y() + field->height());
    if (suggestView->isHidden()) {
        suggestView->show();
        suggestView->raise();
    } else {
        resetSuggestViewHeight(keyboardHeight, true);
    }
}

void MapViewController::hideSuggestView(bool endEditing)
{
    const qint64 from = getFromFlag();
    // Route screens have no list, so this returns at once for flags 5, 6 and 7.
    if (from == 5 || from == 6 || from == 7 || !suggestView)
        return;
    if (endEditing) {
        for (UITextFieldEx* field : { startTextField, endTextField })
            field->clearFocus();
    }
    // _inputFlag -1 means no field owns the list.
    suggestView->hide();
    _inputFlag = -1;
}

void MapViewController::keyboardWillShow(const QVariant& notification)
{
    if (suggestDatas.isEmpty() || !suggestView)
        return;
    // Animated only when the list is already visible.
    const bool animated = !suggestView->isHidden();
    // The first measured height is kept for the screen's whole life.
    if (keyboardHeight == 0)
        keyboardHeight = KeyboardNotifier::endFrameHeight(notification);
    resetSuggestViewHeight(keyboardHeight, animated);
}

void MapViewController::keyboardDidShow(const QVariant& notification)
{
    Q_UNUSED(notification)
    if (suggestDatas.isEmpty())
        return;
    // Sizes the list as if no keyboard took room.
    resetSuggestViewHeight(0, false);
}

int MapViewController::numberOfSectionsInTableView(TableView*)
{
    return 1;
}

int MapViewController::numberOfRowsInSection(TableView*, int)
{
    // The entries plus one clear-history row; an empty list has no rows at all, not even the clear
    // row.
    return suggestDatas.isEmpty() ? 0 : int(suggestDatas.size()) + 1;
}

double MapViewController::heightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    return indexPath.row == suggestDatas.size() ? kClearRowHeight : kSuggestRowHeight;
}

TableViewCell* MapViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const double w = tableView->width();
    const auto selectedBackground = [](double width, double height) {
        return new KitView(frameOf(0, 0, width, height), Tools::colorWithHex(0xF1F1F1));
    };
    // The clear row and the entry rows use separate identifiers, so a reused cell comes back with
    // the labels of its own kind. The clear row's text is set once, because it never changes.
    if (indexPath.row == suggestDatas.size()) {
        const QString identifier = QStringLiteral("CellIdentifier1");
        TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
        if (!cell) {
            cell = new TableViewCell(identifier);
            cell->resize(qRound(w), qRound(kClearRowHeight));
            cell->setBackgroundColor(Qt::transparent);
            cell->setSelectedBackgroundView(selectedBackground(w, kClearRowHeight));
            QLabel* label
                = newCellLabel(QRectF(0, 0, w, kClearRowHeight), Fonts::fontWithName(QStringLiteral("Helvetica"), 10),
                    0x999999, Qt::AlignHCenter, kNameTag, cell->contentView());
            label->setText(QStringLiteral("清除历史记录"));
        }
        return cell;
    }
    const QString identifier = QStringLiteral("CellIdentifier");
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new TableViewCell(identifier);
        cell->resize(qRound(w), qRound(kSuggestRowHeight));
        cell->setBackgroundColor(Qt::transparent);
        cell->setSelectedBackgroundView(selectedBackground(w, kSuggestRowHeight));
        QLabel* name = newCellLabel(QRectF(5, 1, w - 10, 20), Fonts::fontWithName(QStringLiteral("Helvetica"), 12),
            0x333333, Qt::AlignLeft, kNameTag, cell->contentView());
        // The address label starts at the name's bottom pixel row (1 + 20 - 1 = 20), plus 1, minus
        // 3, giving y 18.
        newCellLabel(QRectF(5, name->geometry().bottom() + 1 - 3, w - 10, 15),
            Fonts::fontWithName(QStringLiteral("Helvetica"), 10), 0x999999, Qt::AlignLeft, kAddressTag,
            cell->contentView());
        // The half-point line at the row's foot is its last pixel row: at 34.5 it would round out of the row.
        new KitView(frameOf(0, kSuggestRowHeight - 1, w, 1), QColor(0, 0, 0, 51), 0, cell->contentView());
    }
    // Whether new or reused, an entry cell gets its name and address through the tags.
    const PoiInfo& poi = suggestDatas.at(indexPath.row);
    if (auto* name = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, kNameTag)))
        name->setText(poi.name);
    if (auto* address = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, kAddressTag)))
        address->setText(poi.address);
    return cell;
}

void MapViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    // The clear row asks for confirmation with this screen as the dialog's delegate; the answer
    // arrives in willDismissWithButtonIndex.
    if (indexPath.row >= suggestDatas.size()) {
        showDialog(QStringLiteral("确定要清除历史记录吗？"), true, this);
        return;
    }
    const PoiInfo& poi = suggestDatas.at(indexPath.row);
    // The place goes to the field the list was opened for; with no field (-1) the list only
    // closes.
    if (_inputFlag == 1) {
        _endPoi = poi;
        endTextField->setText(poi.name);
    } else if (_inputFlag == 0) {
        _startPoi = poi;
        startTextField->setText(poi.name);
    }
    hideSuggestView(true);
}

void MapViewController::willDismissWithButtonIndex(AlertView* alertView, qint64 buttonIndex)
{
    Q_UNUSED(alertView)
    if (buttonIndex != 0)
        return;
    AnalyticsClient::endEvent(QStringLiteral("PRAXO_ANALYTICS_MYGOTO_CLICK_CLEANHISTORY"));
    hideSuggestView(false);
    suggestDatas.clear();
    _suggestTableView->reloadData();
    if (!_favoriteProvider->deleteAll(FavoriteProvider::Suggests))
        qWarning("planning places were not cleared");
}

// ---- Planning: swap and search ----

void MapViewController::doChangeStation()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MYGOTO_CLICK_CHANGE"));
    // Swaps texts, icons and chosen places together, so each field keeps the place its text names.
    const QString startText = startTextField->text();
    startTextField->setText(endTextField->text());
    endTextField->setText(startText);
    const KitImage startImage = startImageView->image();
    startImageView->setImage(endImageView->image());
    endImageView->setImage(startImage);
    hideSuggestView(true);
    std::swap(_startPoi, _endPoi);
}

void MapViewController::doSearch()
{
    // 1. and 2.
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MYGOTO_CLICK_SEARCH"));
    // An empty field is reported with its own placeholder text as the message.
    if (startTextField->text().isEmpty()) {
        showDialog(startTextField->placeholderText());
        return;
    }
    if (endTextField->text().isEmpty()) {
        showDialog(endTextField->placeholderText());
        return;
    }
    // 3.
    if (!checkNetStatus())
        return;
    // 4.
    showProgress(QString::fromUtf8(kBusyText));
    hideSuggestView(true);
    if (!_mBDSearcher)
        _mBDSearcher = createMKSearcher();
    bool accepted = false;
    // With both places known, a transit search runs. With only the start known, the end text is
    // looked up and _stationType is 1. Otherwise the start text is looked up and _stationType is
    // 0, even when the end is known.
    if (_startPoi && _endPoi) {
        _stationType = 0;
        accepted = _mBDSearcher->transitSearch(1, cityName(), *_startPoi, *_endPoi);
    } else if (_startPoi) {
        _stationType = 1;
        accepted = _mBDSearcher->poiSearchInCity(0, cityName(), endTextField->text());
    } else {
        _stationType = 0;
        accepted = _mBDSearcher->poiSearchInCity(0, cityName(), startTextField->text());
    }
    if (!accepted)
        searchRefused();
}

void MapViewController::searchRefused()
{
    // The map kit refused the search at once (a keyword of blanks): no answer will end the busy state.
    hideProgress();
    showDialog(QString::fromUtf8(kFailedText));
}

// Closes the busy state first. A response code of 1 or a missing task ends in the failed-search
// dialog.
void MapViewController::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    hideProgress();
    if (responseCode == 1 || !task) {
        showDialog(QString::fromUtf8(kFailedText));
        return;
    }
    ViewController* root = getMyViewController();
    // Request code 1 is read as the transit answer; anything else is read as a place lookup.
    if (task->requestCode == 1) {
        const auto* transit = std::any_cast<std::shared_ptr<MapTransitRouteResult>>(&result);
        // An answer without plans would open an empty list: it reads as a failed search.
        if (!transit || !*transit || (*transit)->routes.isEmpty()) {
            showDialog(QString::fromUtf8(kFailedText));
            return;
        }
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = *transit;
        // mObjs carries the two places as a list, start first; a missing place becomes an empty
        // MapPoiInfo.
        filter->mObjs = QList<MapPoiInfo> { _startPoi.value_or(MapPoiInfo()), _endPoi.value_or(MapPoiInfo()) };
        filter->mFlag = 3;
        if (root)
            root->showPage(this, new TransitListViewController, filter);
        return;
    }
    // The place that was not looked up goes along, as a bare name when it has no place yet.
    MapPoiInfo other;
    // _stationType 1 means the end was looked up, so the start goes along; 0 means the start was
    // looked up, so the end goes along.
    if (_stationType != 0) {
        if (_startPoi)
            other = *_startPoi;
        else
            other.name = startTextField->text();
    } else {
        if (_endPoi)
            other = *_endPoi;
        else
            other.name = endTextField->text();
    }
    auto filter = std::make_shared<FilterObj>();
    filter->mFlag = 3;
    filter->mTag = other;
    // The lookup result goes into mObjs only when it is a non-null MapPoiResult; mAction carries
    // _stationType.
    if (const auto* places = std::any_cast<std::shared_ptr<MapPoiResult>>(&result); places && *places)
        filter->mObjs = *places;
    filter->mAction = _stationType;
    if (root)
        root->showPage(this, new StationListViewController, filter);
}
