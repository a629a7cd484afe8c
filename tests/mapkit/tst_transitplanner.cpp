/*
 * Tests the transit planner and the asynchronous route search over a small grid city that
 * initTestCase loads once for all tests. The tests cover which rides the best plan takes, that
 * plans come fastest first with step totals adding up to the route totals, walking legs and their
 * instructions, and that the stop names read out of instructions match the step nodes, also over
 * the demo city. They also cover the cases with no plan and the error codes of
 * MapRouteSearch::find. The last test keeps the global thread pool busy to show that a search runs
 * there, answers once on the main thread, and gives no answer once the search is destroyed.
 */
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapRouteSearch.h"
#include "platform/mapkit/MapSearchErrorCode.h"
#include "platform/mapkit/MapTransitPlanner.h"

#include <QtTest>

// Registers MapCoordinate so noPlan_data can use it as a data column.
Q_DECLARE_METATYPE(MapCoordinate)

namespace {

// Records each transit answer with its searcher, its route count, its error code and whether it
// arrived on the application's main thread.
struct Answers : MapRouteSearchDelegate {
    struct Answer {
        MapRouteSearch* searcher;
        int routes;
        int errorCode;
        bool onMainThread;
    };
    QList<Answer> received;
    void onGetTransitRouteResult(
        MapRouteSearch* searcher, const std::shared_ptr<MapTransitRouteResult>& result, int errorCode) override
    {
        // The thread is read when the callback runs, so an answer delivered on a pool thread would
        // be recorded as false.
        received.append({ searcher, int(result->routes.size()), errorCode,
            QThread::currentThread() == QCoreApplication::instance()->thread() });
    }
};

} // namespace

// Plans over tests/data/city/grid.json: 1路 runs west-east 西门-东门 along one street, 2路 north-south
// 北门-东门-南门, 3路 西门-north-east-北门 (a detour), 5路 starts 300 m south of 二号街 and runs south
// to 南河桥. Stops are 1 km apart.
class TestTransitPlanner : public QObject {
    Q_OBJECT

    std::shared_ptr<const MapCityData> city;

    // Looks a name up among the stations first and then among the places, and returns its position
    // together with the fixture's city. An unknown name aborts the whole run through qFatal
    // instead of failing just one test.
    MapPlanNode at(const QString& name) const
    {
        for (const auto& station : city->stations)
            if (station.name == name)
                return { station.pt, name, city->city };
        for (const auto& place : city->places)
            if (place.name == name)
                return { place.pt, name, city->city };
        qFatal("no %s in the fixture", qPrintable(name));
    }

    // Rides of a plan as "line:board>alight".
    static QStringList rides(const MapTransitRouteLine& route)
    {
        // A two-ride plan gives, for example, "1路:西门站>东门站" and "2路:东门站>南门站". Walking steps have no
        // vehicleInfo and add nothing.
        QStringList result;
        for (const auto& step : route.steps)
            if (step->vehicleInfo)
                result << step->vehicleInfo->title + QLatin1Char(':') + step->entrance->title + QLatin1Char('>')
                        + step->exit->title;
        return result;
    }

    // The transit plan list's cut: the text after the first "在" up to the first end marker.
    static QString cut(const QString& text, const QString& end)
    {
        // For "在东门站上车" with the end "上车", startAt is 0 and endAt is 4, so mid(1, 3) gives "东门站".
        // Only the first "在" and the first end marker count.
        const qsizetype endAt = text.indexOf(end);
        const qsizetype startAt = text.indexOf(QStringLiteral("在"));
        // The result is null when either marker is missing or nothing lies between them. Callers
        // use a null result to mean the step names no such stop.
        if (endAt < 0 || startAt < 0 || endAt <= startAt + 1)
            return QString();
        return text.mid(startAt + 1, endAt - startAt - 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // All tests share this one fixture, so none of them may change it.
        city = MapCityData::fromFile(QStringLiteral(VELTO_TEST_DATA "/city/grid.json"), &error);
        QVERIFY2(city, qPrintable(error));
    }

    void ridesAndRanking_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("best");

        // Each row gives a start, an end and the rides the first plan must take, in order. The
        // cases are a direct ride, a transfer, a walk between stops, two transfers, and a ride
        // ending in a walk.
        QTest::newRow("direct ride beats the faster-looking transfer")
            << "西门" << "东门" << QStringList { "1路:西门站>东门站" };
        QTest::newRow("transfer at a shared stop when no line runs through")
            << "西门" << "南门" << QStringList { "1路:西门站>东门站", "2路:东门站>南门站" };
        QTest::newRow("transfer with a walk between two stops")
            << "市图书馆" << "南河桥" << QStringList { "1路:一号街站>二号街站", "5路:二号街南口站>南河桥站" };
        QTest::newRow("two transfers where nothing shorter serves")
            << "南河桥"
            << "南门" << QStringList { "5路:南河桥站>二号街南口站", "1路:二号街站>东门站", "2路:东门站>南门站" };
        QTest::newRow("ride, then walk to a place")
            << "西门" << "体育场" << QStringList { "1路:西门站>东门站", "2路:东门站>南门站" };
    }

    void ridesAndRanking()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, best);
        MapTransitPlanner planner(city);
        const MapTransitRouteResult result = planner.plan(at(from), at(to));
        QVERIFY(!result.routes.isEmpty());
        QCOMPARE(rides(*result.routes.first()), best);

        // The ranking checks require each route's total time to be at least the previous route's
        // total. The step seconds and metres must add up exactly to the route's duration and
        // distance.
        int previous = 0;
        for (const auto& route : result.routes) {
            // Fastest first; totals add up.
            QVERIFY(route->duration.totalSeconds() >= previous);
            previous = route->duration.totalSeconds();
            int meters = 0;
            int seconds = 0;
            for (const auto& step : route->steps) {
                meters += step->distance;
                seconds += step->duration;
                QVERIFY(step->pointsCount() >= 2);
                // A step's course runs from its entrance to its exit.
                const MapCoordinate first = MapGeometry::coordinateForMapPoint(step->points.first());
                const MapCoordinate last = MapGeometry::coordinateForMapPoint(step->points.last());
                // Within 1 m, each step's course starts at its entrance and ends at its exit.
                QVERIFY(MapGeometry::metersBetween(first, step->entrance->location) < 1);
                QVERIFY(MapGeometry::metersBetween(last, step->exit->location) < 1);
            }
            QCOMPARE(route->distance, meters);
            QCOMPARE(route->duration.totalSeconds(), seconds);
            // The route ends carry the names that at() put into the plan nodes.
            QCOMPARE(route->starting->title, from);
            QCOMPARE(route->terminal->title, to);
        }
    }

    void directRideRanksBeforeSlowerTransfer()
    {
        MapTransitPlanner planner(city);
        const auto routes = planner.plan(at("西门"), at("东门")).routes;
        QVERIFY(routes.size() >= 2);
        QStringList transfer { "3路:西门站>北门站", "2路:北门站>东门站" };
        int transferAt = -1;
        for (int i = 0; i < routes.size(); ++i)
            if (rides(*routes[i]) == transfer)
                transferAt = i;
        // A value greater than 0 means the transfer is offered and does not come first. If the
        // transfer appeared twice, the loop would report the later position.
        QVERIFY2(transferAt > 0, "the transfer via 北门 is offered after the direct ride");
    }

    void walkingLegs()
    {
        MapTransitPlanner planner(city);
        const auto route = planner.plan(at("市图书馆"), at("南河桥")).routes.first();
        QCOMPARE(route->steps.size(), 4);
        const QList<int> kinds { route->steps[0]->stepType, route->steps[1]->stepType, route->steps[2]->stepType,
            route->steps[3]->stepType };
        QCOMPARE(kinds,
            (QList<int> {
                MapTransitStep::Walking, MapTransitStep::Bus, MapTransitStep::Walking, MapTransitStep::Bus }));
        // Both walks should be near the fixture's 300 m, with 2 m allowed for rounding. The
        // instructions must quote the same whole distance the step carries.
        QVERIFY(qAbs(route->steps[0]->distance - 300) <= 2);
        QVERIFY(qAbs(route->steps[2]->distance - 300) <= 2);
        QCOMPARE(route->steps[0]->instruction, QStringLiteral("步行%1米到达一号街站").arg(route->steps[0]->distance));
        QCOMPARE(route->steps[2]->instruction,
            QStringLiteral("在二号街站下车,步行%1米到达二号街南口站").arg(route->steps[2]->distance));
        // This checks the stations-passed count of the 5路 ride.
        QCOMPARE(route->steps[3]->vehicleInfo->passStationNum, 2);

        // A trip ending at a place closes with a walk of about 500 m. Its instruction names the
        // stop where the ride ended and then the place.
        const auto toPlace = planner.plan(at("西门"), at("体育场")).routes.first();
        const auto last = toPlace->steps.last();
        QCOMPARE(last->stepType, int(MapTransitStep::Walking));
        QVERIFY(qAbs(last->distance - 500) <= 2);
        QVERIFY(last->instruction.startsWith(QStringLiteral("在南门站下车,步行")));
        QVERIFY(last->instruction.endsWith(QStringLiteral("到达体育场")));
    }

    // The transit plan list reads stop names out of the instructions: the boarding stop between "在" and
    // "上车", and the end of the ride before between "在" and "下车". Whatever it reads must be what the
    // nodes already say, for every plan.
    void instructionsNameTheStops()
    {
        MapTransitPlanner planner(city);
        const QList<QPair<QString, QString>> trips { { "西门", "东门" }, { "西门", "南门" }, { "市图书馆", "南河桥" },
            { "西门", "体育场" }, { "西门", "一号街菜市场" } };
        for (const auto& [from, to] : trips) {
            for (const auto& route : planner.plan(at(from), at(to)).routes) {
                for (int k = 0; k < route->steps.size(); ++k) {
                    const auto& step = route->steps[k];
                    const QString boarding = cut(step->instruction, QStringLiteral("上车"));
                    // Only ride steps may name a boarding stop, and it must be their entrance
                    // title. On any other step, cut() must return null.
                    if (step->vehicleInfo)
                        QCOMPARE(boarding, step->entrance->title);
                    else
                        QVERIFY2(boarding.isNull(), qPrintable(step->instruction));
                    const QString alighting = cut(step->instruction, QStringLiteral("下车"));
                    // An alighting stop named after the first step must be the previous step's
                    // exit.
                    if (k > 0 && !alighting.isNull())
                        QCOMPARE(alighting, route->steps[k - 1]->exit->title);
                    // A walk that follows a ride must name where that ride ended.
                    if (k > 0 && route->steps[k - 1]->vehicleInfo && !step->vehicleInfo)
                        QVERIFY2(!alighting.isNull(), qPrintable(step->instruction));
                }
            }
        }
    }

    // The same over the demo city, for a spread of trips; and a boarding stop's title with its last "站"
    // trimmed (as the plan detail does before opening the real-time screen) is the station's own name.
    void demoCityInstructionsNameTheStops()
    {
        const auto demo = MapCityData::fromFile(QStringLiteral(":/city/shenyang.json"));
        QVERIFY(demo);
        MapTransitPlanner planner(demo);
        QSet<QString> stationNames;
        for (const auto& station : demo->stations)
            stationNames.insert(station.name);
        int plans = 0;
        const int count = int(demo->stations.size());
        // Strides of 7 and 11 sample a spread of pairs without planning all of them. For example,
        // 100 stations give 15 values of i and 9 values of j, which makes 135 trips.
        for (int i = 0; i < count; i += 7) {
            for (int j = 3; j < count; j += 11) {
                const auto& a = demo->stations[i];
                const auto& b = demo->stations[j];
                for (const auto& route : planner.plan({ a.pt, a.name, "沈阳" }, { b.pt, b.name, "沈阳" }).routes) {
                    ++plans;
                    for (int k = 0; k < route->steps.size(); ++k) {
                        const auto& step = route->steps[k];
                        const QString boarding = cut(step->instruction, QStringLiteral("上车"));
                        // This is the same boarding rule as above in one comparison: the entrance
                        // title for rides, null otherwise.
                        QCOMPARE(boarding, step->vehicleInfo ? step->entrance->title : QString());
                        const QString alighting = cut(step->instruction, QStringLiteral("下车"));
                        if (k > 0 && !alighting.isNull())
                            QCOMPARE(alighting, route->steps[k - 1]->exit->title);
                        // chopped(1) drops the title's last character, the trailing "站", and what
                        // remains must be one of the station names.
                        if (step->vehicleInfo)
                            QVERIFY2(stationNames.contains(step->entrance->title.chopped(1)),
                                qPrintable(step->entrance->title));
                    }
                }
            }
        }
        // More than 100 plans shows that the sampling actually planned a spread of trips rather
        // than almost nothing.
        QVERIFY(plans > 100);
    }

    void walkingAloneWhenClose()
    {
        MapTransitPlanner planner(city);
        const auto routes = planner.plan(at("西门"), at("一号街菜市场")).routes;
        int walks = 0;
        for (const auto& route : routes) {
            // A single step with no vehicle is the walk-only plan. Exactly one such plan must be
            // offered, and its instruction names the place.
            if (route->steps.size() == 1 && !route->steps.first()->vehicleInfo) {
                ++walks;
                QCOMPARE(route->steps.first()->instruction,
                    QStringLiteral("步行%1米到达一号街菜市场").arg(route->steps.first()->distance));
            }
        }
        QCOMPARE(walks, 1);
        // The ride to 一号街 and the short walk on is faster than walking all the way.
        QVERIFY(!rides(*routes.first()).isEmpty());
    }

    void noPlan_data()
    {
        QTest::addColumn<MapCoordinate>("from");
        QTest::addColumn<MapCoordinate>("to");
        const MapCoordinate west
            = city->stations[city->stationIndexByUid(QCryptographicHash::hash("西门", QCryptographicHash::Md5).toHex())]
                  .pt;
        const MapCoordinate east
            = city->stations[city->stationIndexByUid(QCryptographicHash::hash("东门", QCryptographicHash::Md5).toHex())]
                  .pt;
        const MapCoordinate farWest { west.latitude, west.longitude - 0.036 }; // 3 km west of 西门
        QTest::newRow("no stop within walking distance of the start") << farWest << east;
        QTest::newRow("no stop within walking distance of the end") << east << farWest;
        // Making the same stop the start and the end must also yield no plan.
        QTest::newRow("same stop as start and end") << west << west;
    }

    void noPlan()
    {
        QFETCH(MapCoordinate, from);
        QFETCH(MapCoordinate, to);
        MapTransitPlanner planner(city);
        // The planner and MapRouteSearch::find agree: no routes, and MapSearchResultNotFound.
        QVERIFY(planner.plan({ from, "起点", "沈阳" }, { to, "终点", "沈阳" }).routes.isEmpty());
        MapTransitRouteResult result;
        QCOMPARE(MapRouteSearch::find(city, { "沈阳", { from, "起点", "沈阳" }, { to, "终点", "沈阳" } }, result),
            int(MapSearchResultNotFound));
    }

    void searchNeedsPositionsAndTheCity()
    {
        MapTransitRouteResult result;
        const MapPlanNode west = at("西门");
        const MapPlanNode east = at("东门");
        // One result object is reused across the calls, so the isEmpty check shows that a failed
        // find clears routes left by an earlier success.
        QCOMPARE(MapRouteSearch::find(city, { "沈阳", west, east }, result), int(MapSearchNoError));
        QVERIFY(!result.routes.isEmpty());
        QCOMPARE(MapRouteSearch::find(city, { "北京", west, east }, result), int(MapSearchResultNotFound));
        QVERIFY(result.routes.isEmpty());
        // A default, empty position fails with not found even though it comes with a name.
        QCOMPARE(MapRouteSearch::find(city, { "沈阳", { {}, "中街", "沈阳" }, east }, result),
            int(MapSearchResultNotFound));
        // Without city data, find reports MapSearchNoCityData instead of not found.
        QCOMPARE(MapRouteSearch::find(nullptr, { "沈阳", west, east }, result), int(MapSearchNoCityData));
    }

    // The planning runs on the shared thread pool, not on the main loop: while the pool is held busy the
    // main loop turns and no answer comes. Then the answer comes on the main thread, once; a search
    // destroyed before its answer gets nothing.
    void searchAnswersFromTheThreadPool()
    {
        // Switches the shared city data to the grid fixture for the searches. The guard below puts
        // the previous data back.
        const auto shared = MapCityData::shared();
        MapCityData::setShared(city);
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore hold;
        // The guard runs on every exit, including an early return from a failed check. It releases
        // the blocked task first, because waitForDone would otherwise wait forever, and then
        // restores the thread count and the shared data.
        const auto restore = qScopeGuard([&] {
            hold.release();
            pool->waitForDone();
            pool->setMaxThreadCount(threads);
            MapCityData::setShared(shared);
        });
        // With one thread in the pool, taken by a task that blocks on hold, both searches queue
        // behind that task.
        pool->setMaxThreadCount(1);
        pool->start([&hold] { hold.acquire(); });

        Answers answers;
        MapRouteSearch search;
        search.setDelegate(&answers);
        auto gone = std::make_unique<MapRouteSearch>();
        gone->setDelegate(&answers);
        QVERIFY(search.transitSearch({ "沈阳", at("西门"), at("南门") }));
        QVERIFY(gone->transitSearch({ "沈阳", at("西门"), at("东门") }));
        // The event loop turns, but no answer arrives while the only pool thread is held.
        QCoreApplication::processEvents();
        QVERIFY(answers.received.isEmpty());

        // The second search is destroyed before the pool is released, so any answer it later
        // produces must not reach the delegate.
        gone.reset();
        hold.release();
        // QTRY_COMPARE keeps processing events until one answer arrives or it times out.
        QTRY_COMPARE(answers.received.size(), 1);
        QCOMPARE(answers.received[0].searcher, &search);
        QCOMPARE(answers.received[0].errorCode, int(MapSearchNoError));
        QVERIFY(answers.received[0].routes > 0);
        QVERIFY(answers.received[0].onMainThread);
        pool->waitForDone();
        // Waiting for the pool and then processing events gives any late answer from the destroyed
        // search a chance to arrive. The count must still be one.
        QCoreApplication::processEvents(); // the destroyed search's answer, had it one
        QCOMPARE(answers.received.size(), 1);
    }
};

// No GUI objects are used, so the GUI-less test main is enough.
QTEST_GUILESS_MAIN(TestTransitPlanner)
#include "tst_transitplanner.moc"
