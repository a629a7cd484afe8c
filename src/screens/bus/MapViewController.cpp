#include "screens/bus/MapViewController.h"

#include "config/AppConfig.h"
#include "data/UserInfo.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapPolyline.h"
#include "platform/mapkit/MapUserLocation.h"
#include "platform/mapkit/MapView.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/RouteAnnotationViews.h"
#include "util/MExtens.h"

#include <QVector>

#include <algorithm>
#include <cfloat>
#include <optional>

namespace {

const char* const kPageName = "地图浏览";
constexpr double kZoomLevel = 16;
constexpr double kBusLineMargin = 0.03;
// The extremes start here, so the first station replaces them (as the map kit's float maximum).
constexpr double kNoMinimum = 3.4028234663852886e38;

// The rider's position as the root container hands it on: the map kit's user-location record.
std::optional<MapUserLocation> userLocationOf(const std::any& location)
{
    if (const auto* value = std::any_cast<MapUserLocation>(&location))
        return *value;
    if (const auto* pointer = std::any_cast<MapUserLocationPtr>(&location); pointer && *pointer)
        return **pointer;
    return std::nullopt;
}

} // namespace

MapViewController::MapViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

MapViewController::~MapViewController()
{
    if (_busTracker)
        _busTracker->setDelegate(nullptr);
    if (_mapView)
        _mapView->setDelegate(nullptr);
}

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

void MapViewController::setFilter(const FilterObjPtr& filter, qint64 flag)
{
    Q_UNUSED(flag)
    if (filter)
        _filterObj = filter;
}

QString MapViewController::getBackTitle()
{
    const qint64 from = getFromFlag();
    if (_filterObj && (from == 5 || from == 6 || from == 7))
        return _filterObj->mKey;
    return QString();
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

    // The planning mode puts its search box above the map; the other modes give the map the screen.
    _mapView = new MapView(QRect(0, 0, qRound(getMyWidth()), qRound(getMyHeight())), this);
    _mapView->show();

    _isFirstLocation = true;
    MapCoordinate center { AppConfig::number(QStringLiteral("city/centerLat")),
        AppConfig::number(QStringLiteral("city/centerLng")) };
    const std::optional<MapUserLocation> location = userLocationOf(getMyLocation());
    if (location && location->coordinate.latitude != 0 && location->coordinate.longitude != 0) {
        _isFirstLocation = false;
        center = location->coordinate;
    }
    _mapView->setCenterCoordinate(center);
    _mapView->setZoomLevel(kZoomLevel);
    _mapView->setUserTrackingMode(0);
    _mapView->setShowsUserLocation(true);
    if (location && !_isFirstLocation)
        _mapView->updateLocationData(*location);

    if (mode() != Planning) {
        _isShowDone = false;
        if (mode() == BusLine) {
            _busTracker = std::make_unique<RealbusTrackProvider>();
            _busTracker->setDelegate(this);
            if (const auto user = getUserInfo())
                _busTracker->setGuid(user->guid);
        }
    }
}

void MapViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    _mapView->viewWillAppear();
    _mapView->setDelegate(this);
    if (mode() == BusLine) {
        showRealBus();
        startRealBusTrack();
    }
    AnalyticsClient::beginLogPageView(QString::fromUtf8(kPageName));
}

void MapViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    _mapView->viewWillDisappear();
    _mapView->setDelegate(nullptr);
    stopRealBusTrack();
    AnalyticsClient::endLogPageView(QString::fromUtf8(kPageName));
}

void MapViewController::onLocationChanged(const std::any& userLocation)
{
    const std::optional<MapUserLocation> location = userLocationOf(userLocation);
    if (!location || !_mapView)
        return;
    _mapView->updateLocationData(*location);
    if (_isFirstLocation) {
        _isFirstLocation = false;
        if (mode() == Planning)
            _mapView->setCenterCoordinate(location->coordinate);
    }
}

// ---- Bus line ----

void MapViewController::showRealBus()
{
    const std::shared_ptr<MapBusLineResult> line = busLine();
    if (mode() != BusLine || _isShowDone || !line)
        return;
    _isShowDone = true;

    const QString selectedName
        = _filterObj->mObjs.has_value() && std::any_cast<QString>(&_filterObj->mObjs) ? std::any_cast<QString>(_filterObj->mObjs)
                                                                                      : QString();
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
        if (i == 0)
            start = &station;
        else if (i == count - 1)
            end = &station;
        else
            addMarker(station.location, station.title, RouteAnnotation::Station);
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
    for (const MapBusLineResult::BusStep& step : line->busSteps)
        points += QVector<MapPoint>(step.points.begin(), step.points.end());
    if (!points.isEmpty())
        _mapView->addOverlay(MapPolyline::polylineWithPoints(points.constData(), points.size()));

    // A line without stations has no region of its own: the map keeps its centre.
    if (count > 0)
        fitRegion(minLat, maxLat, minLng, maxLng, kBusLineMargin);
}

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

void MapViewController::addMarker(const MapCoordinate& location, const QString& title, int type)
{
    auto marker = std::make_shared<RouteAnnotation>();
    marker->coordinate = location;
    marker->title = title;
    marker->setType(type);
    _mapView->addAnnotation(marker);
}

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

void MapViewController::onRealBusTrackResult(const RealbusResult& result)
{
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
        marker->coordinate = { bus.pt.y(), bus.pt.x() };
        marker->setType(RouteAnnotation::FirstBus + i);
        (i == 0 ? _firstAnno : i == 1 ? _secondAnno : _thirdAnno) = marker;
        _mapView->addAnnotation(marker);
    }
}

// ---- Map view delegate ----

MapAnnotationViewPtr MapViewController::viewForAnnotation(MapView* mapView, const MapPointAnnotationPtr& annotation)
{
    return RouteAnnotationViews::getRouteAnnotationView(mapView, annotation);
}

MapOverlayViewPtr MapViewController::viewForOverlay(MapView* mapView, const MapOverlayPtr& overlay)
{
    return RouteAnnotationViews::viewForOverlay(mapView, overlay);
}
