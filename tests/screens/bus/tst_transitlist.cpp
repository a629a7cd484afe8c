// The transit plan list: how a plan is titled (and its steps rewritten in place), the length and
// duration texts, the route history it writes (read back by a fresh process) and where its rows lead.
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "config/AppConfig.h"
#include "controls/UIValueButton.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/UserDefaults.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/TransitDetailViewController.h"
#include "screens/bus/TransitListViewController.h"
#include "store/FavoriteProvider.h"

#include <QLabel>
#include <QProcess>
#include <QtTest>

namespace {

// Gives each step entrance and exit nodes titled "kit entrance" and "kit exit", so titling shows
// which titles it replaced. Vehicle info is added only for a non-null line. The default QString()
// therefore makes a walk, while an empty but non-null text would still make a ride.
MapTransitStepPtr step(int kind, const QString& instruction, const QString& line = QString(), int stations = 0)
{
    auto made = std::make_shared<MapTransitStep>();
    made->stepType = kind;
    made->instruction = instruction;
    made->entrance = std::make_shared<MapRouteNode>();
    made->entrance->title = QStringLiteral("kit entrance");
    made->exit = std::make_shared<MapRouteNode>();
    made->exit->title = QStringLiteral("kit exit");
    if (!line.isNull()) {
        made->vehicleInfo = std::make_shared<MapVehicleInfo>();
        made->vehicleInfo->title = line;
        made->vehicleInfo->passStationNum = stations;
    }
    return made;
}

// Walk, ride A, walk to the transfer, ride B, walk to the end, in the planner's wording.
MapTransitRouteLinePtr walkRideWalkRideWalk()
{
    // The first walk carries "在(null)下车," and <b> markup as the planner writes them, and titling
    // must strip both. Distance 12345 m and one hour five minutes give the "12.3" and "1小时5" that
    // texts expects.
    auto route = std::make_shared<MapTransitRouteLine>();
    route->steps = {
        step(MapTransitStep::Walking, QStringLiteral("在(null)下车,步行300米到达<b>北站站</b>")),
        step(MapTransitStep::Bus, QStringLiteral("在北站站上车,乘坐113路(北站-南塔),经过5站,到达南塔站"),
            QStringLiteral("113路"), 5),
        step(MapTransitStep::Walking, QStringLiteral("在南塔站下车,步行200米到达西塔站")),
        step(MapTransitStep::Subway, QStringLiteral("在西塔站上车,乘坐1号线,经过3站,到达东塔站"),
            QStringLiteral("1号线"), 3),
        step(MapTransitStep::Walking, QStringLiteral("在东塔站下车,步行100米到达青年公园")),
    };
    route->distance = 12345;
    route->duration = { 0, 1, 5, 0 };
    return route;
}

MapPoiInfo place(const QString& name, const QString& uid, double latitude, double longitude)
{
    MapPoiInfo poi;
    poi.name = name;
    poi.uid = uid;
    // Latitude first, then longitude, which is the order the history address keeps.
    poi.pt = { latitude, longitude };
    return poi;
}

} // namespace

class TestTransitList : public QObject {
    Q_OBJECT

    FixedReachability online { 1 };

    TransitListViewController* openList(
        RootHarness& app, const QList<MapTransitRouteLinePtr>& routes, const MapPoiInfo& start, const MapPoiInfo& end)
    {
        // The whole result goes in mTag and the places in mObjs, with flag 3. Returns null if the
        // top page after settling is not a list.
        auto result = std::make_shared<MapTransitRouteResult>();
        result->routes = routes;
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = result;
        filter->mObjs = QList<MapPoiInfo> { start, end };
        filter->mFlag = 3;
        app.root()->showPage(app.top(), new TransitListViewController, filter);
        app.settle();
        return qobject_cast<TransitListViewController*>(app.top());
    }

private Q_SLOTS:
    // Every test runs online. rowsAndHistory and rowsOpenDetailAndMap build their own harness
    // inside the test.
    void init() { Reachability::setShared(&online); }
    void cleanup() { Reachability::setShared(nullptr); }

    // The lines ridden make the title; boarding stops title the entrances, and the stop named before
    // "下车" in a step titles the exit of the step before it.
    void titling()
    {
        MapTransitRouteLinePtr route = walkRideWalkRideWalk();
        // The title joins the vehicle titles of the ride steps with →. A ride's entrance is the
        // stop between 在 and 上车 in its own instruction. Its exit is the stop before 下车 in the next
        // step, so ride 1 ends at 南塔站 from step 2 and ride 3 at 东塔站 from step 4. The first walk
        // loses its "在(null)下车," prefix and its <b> tags.
        TransitListViewController::titleRoute(*route);
        QCOMPARE(route->title, QStringLiteral("113路→1号线"));
        const auto& steps = route->steps;
        QCOMPARE(steps.at(0)->instruction, QStringLiteral("步行300米到达北站站"));
        QCOMPARE(steps.at(1)->entrance->title, QStringLiteral("北站站"));
        QCOMPARE(steps.at(1)->exit->title, QStringLiteral("南塔站"));
        QCOMPARE(steps.at(3)->entrance->title, QStringLiteral("西塔站"));
        QCOMPARE(steps.at(3)->exit->title, QStringLiteral("东塔站"));
        // Walks have no boarding text: their nodes keep what the map kit gave.
        QCOMPARE(steps.at(0)->entrance->title, QStringLiteral("kit entrance"));
        QCOMPARE(steps.at(4)->exit->title, QStringLiteral("kit exit"));

        // A titled plan is left alone.
        steps.at(1)->instruction = QStringLiteral("在别处上车");
        TransitListViewController::titleRoute(*route);
        QCOMPARE(steps.at(1)->entrance->title, QStringLiteral("北站站"));

        auto walkOnly = std::make_shared<MapTransitRouteLine>();
        walkOnly->steps = { step(MapTransitStep::Walking, QStringLiteral("步行800米到达中街")) };
        TransitListViewController::titleRoute(*walkOnly);
        QCOMPARE(walkOnly->title, QStringLiteral(""));
        // QString() and "" compare equal in Qt, so only isNull shows that the title was set to an
        // empty, non-null text.
        QVERIFY(!walkOnly->title.isNull());

        auto noSteps = std::make_shared<MapTransitRouteLine>();
        TransitListViewController::titleRoute(*noSteps);
        // A plan with no steps also gets an empty title.
        QCOMPARE(noSteps->title, QStringLiteral(""));
    }

    void texts_data()
    {
        QTest::addColumn<int>("metres");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("summary");
        // Distance is shown in kilometres with one decimal: 12345 m → 12.3, 500 m → 0.5, 30000 m →
        // 30.0. In the summary, a duration ending in a number gets 分钟 after its red part; one
        // ending in 小时 or 天 does not.
        QTest::newRow("12345 m, 1 h 5 min")
            << 12345 << 0 << 1 << 5 << "1小时5"
            << "全程<font color=\"red\">12.3</font>公里，约<font color=\"red\">1小时5</font>分钟到达";
        QTest::newRow("500 m, under a minute")
            << 500 << 0 << 0 << 0 << "小于1"
            << "全程<font color=\"red\">0.5</font>公里，约<font color=\"red\">小于1</font>分钟到达";
        QTest::newRow("whole hours: no minute unit")
            << 30000 << 0 << 2 << 0 << "2小时"
            << "全程<font color=\"red\">30.0</font>公里，约<font color=\"red\">2小时</font>到达";
        // The day rows match the text only from 约 on, so they pin neither the presence nor the
        // form of a distance part.
        QTest::newRow("a whole day") << 900000 << 1 << 0 << 0 << "1天" << "约<font color=\"red\">1天</font>到达";
        // With days and minutes the hour part is left out entirely: "1天5", not "1天0小时5".
        QTest::newRow("a day and minutes, no hour part") << 900000 << 1 << 0 << 5 << "1天5"
                                                         << "约<font color=\"red\">1天5</font>分钟到达";
    }
    void texts()
    {
        QFETCH(int, metres);
        QFETCH(int, days);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(QString, duration);
        QFETCH(QString, summary);
        MapTransitRouteLine route;
        route.distance = metres;
        route.duration = { days, hours, minutes, 0 };
        QCOMPARE(TransitListViewController::durationText(route.duration), duration);
        // On failure the message prints the whole summary HTML.
        QVERIFY2(TransitListViewController::summaryHtml(route).contains(summary),
            qPrintable(TransitListViewController::summaryHtml(route)));
    }

    // The rows show the titles and summaries; the history holds one entry per pair of places, in the
    // stored form the favourites screen replays.
    void rowsAndHistory()
    {
        RootHarness app;
        const MapPoiInfo start = place(QStringLiteral("北陵公园"), QStringLiteral("u1"), 41.83, 123.42);
        const MapPoiInfo end = place(QStringLiteral("青年公园"), QStringLiteral("u2"), 41.77, 123.44);
        TransitListViewController* list
            = openList(app, { walkRideWalkRideWalk(), std::make_shared<MapTransitRouteLine>() }, start, end);
        QVERIFY(list);
        // The back title joins the two place names with →.
        QCOMPARE(list->getBackTitle(), QStringLiteral("北陵公园→青年公园"));
        // Both plans are rows of section 1, the empty plan included.
        QCOMPARE(list->getTableView()->numberOfRowsInSection(1), 2);
        // In a row, tag 1000 is the title label and tag 2000 the summary. The summary is shown as
        // rich text so the red font tags render.
        QCOMPARE(ScreenProbe::rowLabelText(list->getTableView(), 0, 1000), QStringLiteral("113路→1号线"));
        auto* summary = qobject_cast<QLabel*>(
            TableViewCell::viewWithTag(list->getTableView()->cellForRowAtIndexPath({ 1, 0 }), 2000));
        QCOMPARE(summary->textFormat(), Qt::RichText);
        QVERIFY(summary->text().contains(QStringLiteral("12.3")));
        QCOMPARE(list->getTransitResult()->routes.at(0)->title,
            QStringLiteral("113路→1号线")); // written into the shared plan

        app.root()->goBack();
        app.settle();
        openList(
            app, { walkRideWalkRideWalk() }, place(QStringLiteral("中街"), QStringLiteral("u3"), 41.80, 123.46), end);
        app.root()->goBack();
        app.settle();
        // Three lists are opened for two pairs of places. Opening the 北陵公园/青年公园 pair again does
        // not add a third entry.
        openList(app, { walkRideWalkRideWalk() }, start, end);
        const QList<PoiInfo> history = FavoriteProvider().getFavorites(FavoriteProvider::Historys).value();
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.first().name, QStringLiteral("北陵公园@青年公园"));
        QCOMPARE(history.first().uid, QStringLiteral("u1@u2"));
        // Name and uid join start and end with @. The address holds start latitude, start
        // longitude, end latitude and end longitude with six decimals, and the point stays
        // default.
        QCOMPARE(history.first().address, QStringLiteral("41.830000@123.420000@41.770000@123.440000"));
        QCOMPARE(history.first().pt, MapCoordinate());

        // An end without a uid (the rider's position) writes nothing.
        app.root()->goBack();
        app.settle();
        openList(app, { walkRideWalkRideWalk() }, place(QStringLiteral("我的位置"), QString(), 41.7, 123.4), end);
        // Here the start has an empty uid, and the count stays at 2.
        QCOMPARE(FavoriteProvider().getFavorites(FavoriteProvider::Historys)->size(), 2);

        // The history is still there for a fresh process.
        QProcess reader;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child is this same test binary running only historyReadBack. It receives the data
        // root as VELTO_READBACK_HOME and switches to it only after start-up, by setting
        // VELTO_HOME and reloading.
        environment.insert(QStringLiteral("VELTO_READBACK_HOME"), AppConfig::dataRoot());
        reader.setProcessEnvironment(environment);
        reader.start(QCoreApplication::applicationFilePath(), { QStringLiteral("historyReadBack") });
        // Waits up to 60 s for the child to finish.
        QVERIFY(reader.waitForFinished(60000));
        const QByteArray output = reader.readAllStandardOutput();
        QVERIFY2(reader.exitCode() == 0, output.constData());
        // A QSKIP also ends with exit code 0, so the PASS line is what shows the check really ran.
        QVERIFY2(output.contains("PASS   : TestTransitList::historyReadBack()"), output.constData());
    }

    // Run by rowsAndHistory in a fresh process over its data root.
    void historyReadBack()
    {
        const QByteArray home = qgetenv("VELTO_READBACK_HOME");
        // Without the variable, as in a normal run of the suite, the test is skipped.
        if (home.isEmpty())
            QSKIP("run by rowsAndHistory");
        // VELTO_HOME is set first so that the user-defaults reset and the config reload that
        // follow read from that root.
        qputenv("VELTO_HOME", home);
        UserDefaults::resetStandardUserDefaults();
        AppConfig::reload();
        const QList<PoiInfo> history
            = FavoriteProvider().getFavorites(FavoriteProvider::Historys).value_or(QList<PoiInfo>());
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(0).uid, QStringLiteral("u1@u2"));
        // The second entry is the 中街 pair, so repeating the first pair did not move that pair
        // behind it.
        QCOMPARE(history.at(1).name, QStringLiteral("中街@青年公园"));
        QCOMPARE(history.at(0).address, QStringLiteral("41.830000@123.420000@41.770000@123.440000"));
    }

    // A row opens the plan's detail; its "地图" button that row's plan on the map, whatever row is
    // selected.
    void rowsOpenDetailAndMap()
    {
        RootHarness app;
        const MapPoiInfo start = place(QStringLiteral("北陵公园"), QStringLiteral("u1"), 41.83, 123.42);
        const MapPoiInfo end = place(QStringLiteral("青年公园"), QStringLiteral("u2"), 41.77, 123.44);
        const QList<MapTransitRouteLinePtr> routes { walkRideWalkRideWalk(), walkRideWalkRideWalk() };
        TransitListViewController* list = openList(app, routes, start, end);
        // Index paths are section then row. Section 1 holds the plans, so { 1, 0 } is the first
        // plan.
        ScreenProbe::tapRow(list->getTableView(), { 1, 0 });
        app.settle();
        auto* detail = qobject_cast<TransitDetailViewController*>(app.top());
        QVERIFY(detail);
        QCOMPARE(detail->getRoute(), routes.at(0));
        // Flag 5, the same value tst_transitdetail uses when it opens a detail.
        QCOMPARE(detail->getFromFlag(), 5);
        app.root()->goBack();
        app.settle();

        // Row 0 is selected but the button of row 1 is clicked. The map must show plan 1, so the
        // button goes by its own row. Tag 3000 is that button.
        list->getTableView()->selectRowAtIndexPath({ 1, 0 });
        auto* button = qobject_cast<UIValueButton*>(
            TableViewCell::viewWithTag(list->getTableView()->cellForRowAtIndexPath({ 1, 1 }), 3000));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        app.settle();
        auto* map = qobject_cast<MapViewController*>(app.top());
        QVERIFY(map);
        QCOMPARE(map->mode(), MapViewController::TransitRoute);
        QCOMPARE(std::any_cast<MapTransitRouteLinePtr>(map->getFilterObj()->mTag), routes.at(1));
        // Both the filter key and the back title are the two places joined by →.
        QCOMPARE(map->getFilterObj()->mKey, QStringLiteral("北陵公园→青年公园"));
        QCOMPARE(map->getBackTitle(), QStringLiteral("北陵公园→青年公园"));
        // The analytics record holds the kind and the event name, separated by a tab.
        QVERIFY(ScreenProbe::analyticsCalls().contains(QStringLiteral("event\tPRAXO_ANALYTICS_TRANSITLIST_CLICK_MAP")));
    }
};

// Runs each private slot as a test; historyReadBack can also be run alone, by name, as
// rowsAndHistory does.
QTEST_MAIN(TestTransitList)
#include "tst_transitlist.moc"
