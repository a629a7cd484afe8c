/*
 * Checks the map screen in its two modes by pushing it through RootHarness with a FilterObj. The
 * first mode is a bus line opened from the real-time bus screen with flag 7; the second is a
 * transit plan opened from a list whose view position is 5. Helpers build lines whose stations
 * step north-east, bus results and plans of walk, bus and rail steps. The tests then read marker
 * type codes, overlays, the bus tracker's state, the destination bar and the visible region.
 * Tracking results and failures are fed straight into the controller's handlers, because the
 * configured bus-data server points at a port where nothing answers.
 */
#include "RootHarness.h"

#include "app/ViewController.h"
#include "platform/kit/Reachability.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapPolyline.h"
#include "platform/mapkit/MapView.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/TransitDetailViewController.h"
#include "platform/mapkit/MapTransitRouteLine.h"

#include <QLabel>

#include <QLabel>
#include <QtTest>

namespace {

// Builds one station per title, each 0.01 latitude and 0.005 longitude past the last, plus one bus
// step whose polyline has a point per station, so the overlay's point count equals the number of
// titles.
std::shared_ptr<MapBusLineResult> lineOf(const QStringList& titles)
{
    auto line = std::make_shared<MapBusLineResult>();
    line->busLineName = QStringLiteral("113路(北站-南塔)");
    line->uid = QStringLiteral("line-a");
    MapBusLineResult::BusStep step;
    for (int i = 0; i < titles.size(); ++i) {
        const MapCoordinate at { 41.70 + i * 0.01, 123.40 + i * 0.005 };
        line->busStations.append({ titles.at(i), QString(), at });
        step.points.append(MapGeometry::mapPointForCoordinate(at));
    }
    line->busSteps.append(step);
    return line;
}

// Type codes of the route markers in annotation order; annotations of other kinds are skipped.
QList<int> typesOn(MapView* map)
{
    QList<int> types;
    for (const MapPointAnnotationPtr& annotation : map->annotations())
        if (auto marker = std::dynamic_pointer_cast<RouteAnnotation>(annotation))
            types << marker->type();
    return types;
}

// pt holds longitude as x and latitude as y. Each bus is 0.001 east and 0.002 north of the
// previous one, so bus 2 sits at 41.704, 123.402.
RealbusResult busesAt(int count)
{
    RealbusResult result;
    for (int i = 0; i < count; ++i) {
        BusInfo bus;
        bus.pt = QPointF(123.40 + i * 0.001, 41.70 + i * 0.002);
        result.buss << bus;
    }
    return result;
}

// A plan of steps by kind ("W" walk, "B" bus, "R" rail), each step a course of two points going north
// east from the last, each ride of 3 stations.
MapTransitRouteLinePtr routeOf(const QString& kinds)
{
    auto route = std::make_shared<MapTransitRouteLine>();
    route->title = QStringLiteral("113路→1号线");
    // The first three fields are days, hours and minutes, which the bar shows as "1小时5分钟".
    route->duration = { 0, 1, 5, 0 };
    MapCoordinate at { 41.70, 123.40 };
    route->starting = std::make_shared<MapRouteNode>();
    route->starting->location = at;
    for (const QChar kind : kinds) {
        auto step = std::make_shared<MapTransitStep>();
        // Any letter other than W or R makes a bus step.
        step->stepType = kind == QLatin1Char('W') ? MapTransitStep::Walking
            : kind == QLatin1Char('R')            ? MapTransitStep::Subway
                                                  : MapTransitStep::Bus;
        step->instruction = QStringLiteral("step %1").arg(route->steps.size());
        step->entrance = std::make_shared<MapRouteNode>();
        step->entrance->location = at;
        step->points.append(MapGeometry::mapPointForCoordinate(at));
        // The next step starts where this one ends, 0.02 latitude and 0.03 longitude further on.
        at = { at.latitude + 0.02, at.longitude + 0.03 };
        step->points.append(MapGeometry::mapPointForCoordinate(at));
        // Each ride passes 3 stations and walks carry no vehicle info, so "WBWRW" totals 6
        // stations.
        if (kind != QLatin1Char('W')) {
            step->vehicleInfo = std::make_shared<MapVehicleInfo>();
            step->vehicleInfo->passStationNum = 3;
        }
        route->steps.append(step);
    }
    // The terminal is the last step's end point, or the start itself when kinds is empty.
    route->terminal = std::make_shared<MapRouteNode>();
    route->terminal->location = at;
    return route;
}

} // namespace

class TestMapViewController : public QObject {
    Q_OBJECT

    std::unique_ptr<RootHarness> harness;
    FixedReachability online { 1 };

    // The map opened from the real-time bus screen (opener id 7) with the station name given.
    MapViewController* openFromRealBus(const std::shared_ptr<MapBusLineResult>& line, const QString& station)
    {
        auto realBusFilter = std::make_shared<FilterObj>();
        realBusFilter->mTag = line;
        auto* realBus = new RealBusViewController;
        harness->root()->showPage(harness->top(), realBus, realBusFilter);
        harness->settle();
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = line;
        filter->mFlag = 7;
        filter->mKey = line->busLineName;
        filter->mObjs = station;
        harness->root()->showPage(realBus, new MapViewController, filter);
        harness->settle();
        return qobject_cast<MapViewController*>(harness->top());
    }

    // The map opened from the plan list (opener 5) for one plan.
    MapViewController* openRoute(const MapTransitRouteLinePtr& route)
    {
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = route;
        filter->mObjs = QList<MapPoiInfo> { MapPoiInfo(), MapPoiInfo() };
        filter->mKey = QStringLiteral("甲→乙");
        filter->mFlag = 5;
        auto* map = new MapViewController;
        // The stub reports view position 5, so the map takes its opener for the plan list. The two
        // empty POIs fill mObjs, and mKey becomes the back title.
        struct PlanList : BaseViewController {
            qint64 getMyViewPosition() const override { return 5; }
        };
        auto* list = new PlanList;
        harness->root()->showPage(harness->top(), list);
        harness->settle();
        harness->root()->showPage(list, map, filter);
        harness->settle();
        return qobject_cast<MapViewController*>(harness->top());
    }

private Q_SLOTS:
    void init()
    {
        Reachability::setShared(&online);
        // The harness is created before its config is written, because the config lives in the
        // harness's home.
        harness = std::make_unique<RootHarness>();
        // Nothing answers here: the pollers' requests fail quietly.
        harness->home.writeConfig("[servers]\nbusDataBase=http://127.0.0.1:9/\n");
    }
    void cleanup()
    {
        harness.reset();
        Reachability::setShared(nullptr);
    }

    // The line's stations: start, end, the others as stations, the chosen one marked once more.
    void lineMarkers_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QList<int>>("types");
        // Middle stations come first as 6, then the start as 0 and the end as 1, then 7 for the
        // chosen one. A chosen last station adds only the 7, an unmatched name adds nothing, and a
        // single station gets only the start.
        QTest::newRow("four stations, a middle one chosen")
            << QStringList { "a", "b", "c", "d" } << "b" << QList<int> { 6, 6, 0, 1, 7 };
        QTest::newRow("chosen station is the last")
            << QStringList { "a", "b", "c" } << "c" << QList<int> { 6, 0, 1, 7 };
        QTest::newRow("chosen name matches none") << QStringList { "a", "b", "c" } << "x" << QList<int> { 6, 0, 1 };
        QTest::newRow("single station: the start only") << QStringList { "a" } << "x" << QList<int> { 0 };
    }
    void lineMarkers()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, station);
        QFETCH(QList<int>, types);
        MapViewController* map = openFromRealBus(lineOf(titles), station);
        QVERIFY(map);
        QCOMPARE(map->mode(), MapViewController::BusLine);
        // Drawing is finished by the time the push has settled.
        QVERIFY(map->isShowDone());
        QCOMPARE(typesOn(map->getMapView()), types);
        QCOMPARE(map->getMapView()->overlays().size(), 1);
        QCOMPARE(std::dynamic_pointer_cast<MapPolyline>(map->getMapView()->overlays().first())->pointCount(),
            int(titles.size()));
        // The tracker keys on the station id that RealBusViewController derives from the chosen
        // name, and a non-null task URL means it is polling.
        QCOMPARE(map->getBusTracker()->getStationUid(), RealBusViewController::stationIdOf(station));
        QVERIFY(!map->getBusTracker()->getTaskUrl().isNull());
    }

    // A long line (11 km from end to end) stands on the map whole once the map has moved to it.
    void wholeLineOnTheMap()
    {
        QStringList titles;
        for (int i = 0; i < 12; ++i)
            titles << QStringLiteral("站%1").arg(i);
        const auto line = lineOf(titles);
        MapViewController* map = openFromRealBus(line, QStringLiteral("站3"));
        // Every station has to lie within half the region's span of its centre, on both axes.
        const auto inside = [&] {
            const MapCoordinateRegion shown = map->getMapView()->region();
            for (const MapBusLineResult::BusStation& station : line->busStations) {
                if (std::abs(station.location.latitude - shown.center.latitude) > shown.span.latitudeDelta / 2
                    || std::abs(station.location.longitude - shown.center.longitude) > shown.span.longitudeDelta / 2)
                    return false;
            }
            return true;
        };
        // QTRY, because the map moves to the line asynchronously.
        QTRY_VERIFY(inside());
    }

    // Five buses give three markers, one bus one; each answer replaces the markers of the last.
    void busMarkers()
    {
        MapViewController* map = openFromRealBus(lineOf({ "a", "b", "c" }), QStringLiteral("b"));
        // Station markers come first, so bus markers are read after them.
        const int stationMarkers = int(map->getMapView()->annotations().size());

        map->onRealBusTrackResult(busesAt(5));
        // Five buses give markers for only the first three, typed 10, 9 and 8. firstAnno is bus 0
        // and thirdAnno is bus 2.
        QCOMPARE(typesOn(map->getMapView()).mid(stationMarkers), (QList<int> { 10, 9, 8 }));
        QCOMPARE(map->firstAnno()->coordinate, (MapCoordinate { 41.70, 123.40 }));
        QCOMPARE(map->thirdAnno()->coordinate, (MapCoordinate { 41.704, 123.402 }));

        map->onRealBusTrackResult(busesAt(1));
        QCOMPARE(typesOn(map->getMapView()).mid(stationMarkers), QList<int> { 8 });
        QVERIFY(!map->secondAnno() && !map->thirdAnno());

        map->onRealBusTrackResult(busesAt(0));
        // An answer with no buses removes every bus marker and leaves the station markers.
        QCOMPARE(map->getMapView()->annotations().size(), stationMarkers);
    }

    // After failed polls the bus markers are drawn faint, with a note, until the next good answer.
    void busMarkersOutOfDate()
    {
        MapViewController* map = openFromRealBus(lineOf({ "a", "b", "c" }), QStringLiteral("b"));
        MapView* view = map->getMapView();
        map->onRealBusTrackResult(busesAt(1));
        // Centred so that the marker lies inside the view and can be grabbed.
        view->setCenterCoordinate(map->firstAnno()->coordinate);
        const QRect markerFrame = view->viewForAnnotation(map->firstAnno())
                                      ->frameAt(view->convertCoordinate(map->firstAnno()->coordinate))
                                      .toAlignedRect();
        const QImage fresh = view->grab(markerFrame).toImage();

        // Failures below staleAfterFailures leave the markers fresh; reaching the threshold marks
        // them out of date.
        map->onRealBusTrackFailed(RealbusTrackProvider::staleAfterFailures - 1);
        QVERIFY(!map->busMarkersOutOfDate());
        map->onRealBusTrackFailed(RealbusTrackProvider::staleAfterFailures);
        QVERIFY(map->busMarkersOutOfDate());
        QVERIFY(map->getOutOfDateLabel() && map->getOutOfDateLabel()->isVisible());
        QCOMPARE(map->getOutOfDateLabel()->text(), QStringLiteral("实时信息已过期"));
        // Faint drawing shows up as pixels that differ from the fresh grab.
        QVERIFY(view->grab(markerFrame).toImage() != fresh);

        // A good answer at the same place draws the marker as before, on a reused view.
        map->onRealBusTrackResult(busesAt(1));
        QVERIFY(!map->busMarkersOutOfDate());
        QVERIFY(!map->getOutOfDateLabel()->isVisible());
        QCOMPARE(view->grab(markerFrame).toImage(), fresh);
    }

    // Coming back to the map neither redraws the line nor adds markers; the poller stops while
    // the map is covered.
    void drawnOncePerScreen()
    {
        MapViewController* map = openFromRealBus(lineOf({ "a", "b", "c" }), QStringLiteral("b"));
        const int markers = int(map->getMapView()->annotations().size());
        map->viewWillDisappear(false);
        // A null task URL means the poller is stopped.
        QVERIFY(map->getBusTracker()->getTaskUrl().isNull());
        map->viewWillAppear(false);
        QCOMPARE(map->getMapView()->annotations().size(), markers);
        QCOMPARE(map->getMapView()->overlays().size(), 1);
        QVERIFY(!map->getBusTracker()->getTaskUrl().isNull());
    }

    // A plan's markers: the start titled with the first instruction, an entrance for each later step
    // (rail rides apart), the end; the bar's time and the stations of the rides.
    void routeMarkers_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QString>("stations");
        // Each step after the first gets an entrance marker, rail as 3 and the others as 2.
        // Stations add up over the rides, e.g. 3 + 3 = 6 here.
        QTest::newRow("walk, bus, walk, rail, walk") << "WBWRW" << QList<int> { 0, 2, 2, 3, 2, 1 } << "共6站";
        QTest::newRow("begins with a ride") << "BW" << QList<int> { 0, 2, 1 } << "共3站";
        QTest::newRow("walk only") << "W" << QList<int> { 0, 1 } << "共0站";
        QTest::newRow("no steps") << "" << QList<int> { 0, 1 } << "共0站";
    }
    void routeMarkers()
    {
        QFETCH(QString, kinds);
        QFETCH(QList<int>, types);
        QFETCH(QString, stations);
        const MapTransitRouteLinePtr route = routeOf(kinds);
        MapViewController* map = openRoute(route);
        QVERIFY(map);
        QCOMPARE(map->mode(), MapViewController::TransitRoute);
        QCOMPARE(map->getBackTitle(), QStringLiteral("甲→乙"));
        QCOMPARE(typesOn(map->getMapView()), types);
        const auto start = std::dynamic_pointer_cast<RouteAnnotation>(map->getMapView()->annotations().first());
        // The start marker's title is the first step's instruction, and empty when there are no
        // steps.
        QCOMPARE(start->title, kinds.isEmpty() ? QString() : QStringLiteral("step 0"));
        // Without steps there is no polyline overlay.
        QCOMPARE(map->getMapView()->overlays().size(), kinds.isEmpty() ? 0 : 1);
        QWidget* bar = map->getTransitDestView();
        QVERIFY(bar);
        // The bar is a 60-high strip along the bottom, as wide as the screen.
        QCOMPARE(bar->geometry(), QRect(0, int(map->getMyHeight()) - 60, int(map->getMyWidth()), 60));
        QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("transitDestTitle"))->text(), QStringLiteral("113路→1号线"));
        QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("ic_time_stepText"))->text(), QStringLiteral("1小时5分钟"));
        QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("ic_subway_stepText"))->text(), stations);

        // The whole route stands on the map once it has moved there.
        const auto inside = [&] {
            const MapCoordinateRegion shown = map->getMapView()->region();
            // Only the start and the end are checked, since every step lies between them on the
            // way north-east.
            for (const MapCoordinate& at : { route->starting->location, route->terminal->location }) {
                if (std::abs(at.latitude - shown.center.latitude) > shown.span.latitudeDelta / 2
                    || std::abs(at.longitude - shown.center.longitude) > shown.span.longitudeDelta / 2)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(inside());

        // Coming back neither redraws nor adds a second bar.
        map->viewWillDisappear(false);
        map->viewWillAppear(false);
        QCOMPARE(typesOn(map->getMapView()), types);
        // Counted across the whole controller, so a second bar anywhere would be caught.
        QCOMPARE(map->findChildren<QLabel*>(QStringLiteral("transitDestTitle")).size(), 1);
    }

    // Zero parts are left out, and all zeros read as under one minute.
    void routeTimeText_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0 << 0 << 0 << "小于1分钟";
        QTest::newRow("a day and five minutes, no hour part") << 1 << 0 << 5 << "1天5分钟";
        QTest::newRow("whole hours") << 0 << 2 << 0 << "2小时";
        QTest::newRow("all three") << 2 << 3 << 4 << "2天3小时4分钟";
    }
    void routeTimeText()
    {
        QFETCH(int, days);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(MapViewController::routeTimeText(days, hours, minutes), text);
    }

    // The bar's button opens the plan's detail with the map's own parameters, flagged 3.
    void destinationBarOpensTheDetail()
    {
        MapViewController* map = openRoute(routeOf(QStringLiteral("WB")));
        auto* button = map->getTransitDestView()->findChild<QAbstractButton*>(QStringLiteral("transitDestButton"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        harness->settle();
        auto* detail = qobject_cast<TransitDetailViewController*>(harness->top());
        QVERIFY(detail);
        QCOMPARE(detail->getFromFlag(), 3);
        // Opening the detail also sets the map's own filter flag to 3.
        QCOMPARE(map->getFilterObj()->mFlag, 3);
        // Its map button goes back to this map.
        detail->showMap();
        harness->settle();
        QCOMPARE(harness->top(), map);
    }
};

QTEST_MAIN(TestMapViewController)
#include "tst_mapviewcontroller.moc"
