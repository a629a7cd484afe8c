#include "RootHarness.h"

#include "app/ViewController.h"
#include "platform/kit/Reachability.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapPolyline.h"
#include "platform/mapkit/MapView.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/RealBusViewController.h"

#include <QtTest>

namespace {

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

QList<int> typesOn(MapView* map)
{
    QList<int> types;
    for (const MapPointAnnotationPtr& annotation : map->annotations())
        if (auto marker = std::dynamic_pointer_cast<RouteAnnotation>(annotation))
            types << marker->type();
    return types;
}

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

private Q_SLOTS:
    void init()
    {
        Reachability::setShared(&online);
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
        QTest::newRow("four stations, a middle one chosen")
            << QStringList { "a", "b", "c", "d" } << "b" << QList<int> { 6, 6, 0, 1, 7 };
        QTest::newRow("chosen station is the last") << QStringList { "a", "b", "c" } << "c" << QList<int> { 6, 0, 1, 7 };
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
        QVERIFY(map->isShowDone());
        QCOMPARE(typesOn(map->getMapView()), types);
        QCOMPARE(map->getMapView()->overlays().size(), 1);
        QCOMPARE(std::dynamic_pointer_cast<MapPolyline>(map->getMapView()->overlays().first())->pointCount(),
            int(titles.size()));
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
        const auto inside = [&] {
            const MapCoordinateRegion shown = map->getMapView()->region();
            for (const MapBusLineResult::BusStation& station : line->busStations) {
                if (std::abs(station.location.latitude - shown.center.latitude) > shown.span.latitudeDelta / 2
                    || std::abs(station.location.longitude - shown.center.longitude) > shown.span.longitudeDelta / 2)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(inside());
    }

    // Five buses give three markers, one bus one; each answer replaces the markers of the last.
    void busMarkers()
    {
        MapViewController* map = openFromRealBus(lineOf({ "a", "b", "c" }), QStringLiteral("b"));
        const int stationMarkers = int(map->getMapView()->annotations().size());

        map->onRealBusTrackResult(busesAt(5));
        QCOMPARE(typesOn(map->getMapView()).mid(stationMarkers), (QList<int> { 10, 9, 8 }));
        QCOMPARE(map->firstAnno()->coordinate, (MapCoordinate { 41.70, 123.40 }));
        QCOMPARE(map->thirdAnno()->coordinate, (MapCoordinate { 41.704, 123.402 }));

        map->onRealBusTrackResult(busesAt(1));
        QCOMPARE(typesOn(map->getMapView()).mid(stationMarkers), QList<int> { 8 });
        QVERIFY(!map->secondAnno() && !map->thirdAnno());

        map->onRealBusTrackResult(busesAt(0));
        QCOMPARE(map->getMapView()->annotations().size(), stationMarkers);
    }

    // Coming back to the map neither redraws the line nor adds markers; the poller stops while
    // the map is covered.
    void drawnOncePerScreen()
    {
        MapViewController* map = openFromRealBus(lineOf({ "a", "b", "c" }), QStringLiteral("b"));
        const int markers = int(map->getMapView()->annotations().size());
        map->viewWillDisappear(false);
        QVERIFY(map->getBusTracker()->getTaskUrl().isNull());
        map->viewWillAppear(false);
        QCOMPARE(map->getMapView()->annotations().size(), markers);
        QCOMPARE(map->getMapView()->overlays().size(), 1);
        QVERIFY(!map->getBusTracker()->getTaskUrl().isNull());
    }
};

QTEST_MAIN(TestMapViewController)
#include "tst_mapviewcontroller.moc"
