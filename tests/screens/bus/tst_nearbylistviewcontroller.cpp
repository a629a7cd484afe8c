/*
 * Tests the nearby-stations screen against a loopback HTTP server. Each case installs a fixed
 * reachability and a silent position source, points the config's busDataBase at the server, then
 * pushes the screen through the root harness. The checks cover the status label, the station
 * table, the exact request targets, and which screen a tap leads to. Only a position fed through
 * locate before open leads to a request.
 */
#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"
#include "SilentPositionSource.h"

#include "app/ViewController.h"
#include "platform/kit/AppState.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/Reachability.h"
#include "platform/mapkit/MapLocationService.h"
#include "platform/mapkit/MapUserLocation.h"
#include "screens/bus/BusListViewController.h"
#include "screens/bus/NearbyListViewController.h"
#include "screens/bus/SearchViewController.h"

#include <QtTest>

namespace {
// Two canned rows. The second has empty lineNames, so the screen shows its "暂无" fallback, and a
// short 90 distance.
const QByteArray nearbyAnswer
    = "{\"status\":200,\"rows\":["
      "{\"name\":\"市府广场\",\"uid\":\"sid-square\",\"lineNames\":\"113路;20路\",\"distance\":1350},"
      "{\"name\":\"北陵公园\",\"uid\":\"sid-park\",\"lineNames\":\"\",\"distance\":90}]}";
}

class TestNearbyListViewController : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RootHarness> app;
    std::unique_ptr<LoopbackHttpServer> server;
    // Reachability value 1. The offline case swaps in a local one holding 0 and restores this one
    // at its end.
    FixedReachability online { 1 };
    NearbyListViewController* screen = nullptr;

    // Feeds a fix through the root's didUpdateUserLocation. The cases call it before open, so the
    // screen finds the position as it appears.
    void locate(double latitude, double longitude)
    {
        auto location = std::make_shared<MapUserLocation>();
        location->coordinate = { latitude, longitude };
        app->root()->didUpdateUserLocation(MapUserLocationPtr(location), latitude, longitude);
    }
    // Pushes a fresh screen onto the harness's top page, settles the harness, and keeps the top
    // page as screen.
    void open()
    {
        app->root()->showPage(app->top(), new NearbyListViewController);
        app->settle();
        screen = qobject_cast<NearbyListViewController*>(app->top());
        QVERIFY(screen);
    }
    // Tags 1000, 2000 and 3000 label a row's name, line names and distance, as the cases below
    // read them.
    QString rowLabel(int row, int tag)
    {
        return ScreenProbe::rowLabelText(screen->stationTable(), row, tag);
    }

private Q_SLOTS:
    void init()
    {
        // Set before the harness is built, so everything it creates sees the online state and the
        // silent source.
        Reachability::setShared(&online);
        // The rider's position comes only from the tests.
        MapLocationService::setSourceFactory([]() { return std::make_unique<SilentPositionSource>(); });
        app = std::make_unique<RootHarness>();
        server = std::make_unique<LoopbackHttpServer>();
        server->setReply({ 200, nearbyAnswer });
        app->home.writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\n");
    }
    void cleanup()
    {
        // The harness goes before the server, then the global hooks are cleared so one case's
        // fakes never reach the next.
        app.reset();
        server.reset();
        MapLocationService::setSourceFactory(nullptr);
        Reachability::setShared(nullptr);
    }

    // Longitude comes first in the request and is cut to six decimals: 123.4766751 becomes
    // 123.476675. The 1350 m row is still listed although the range asked for is 1200.
    void stationsAroundTheRider()
    {
        locate(41.725297, 123.4766751);
        open();
        QCOMPARE(screen->statusLabel()->text(), QStringLiteral("努力加载中..."));
        QVERIFY(screen->stationTable()->isHidden());
        QTRY_COMPARE(server->requests.size(), 1);
        QCOMPARE(server->requests.first().target,
            QByteArray("/bus/station/nearby?_en=1&mc=123.476675,41.725297&range=1200"));
        QTRY_VERIFY(!screen->stationTable()->isHidden());
        QVERIFY(screen->statusLabel()->isHidden());
        QVERIFY(!AppState::shared().networkActivityIndicatorVisible());
        QCOMPARE(rowLabel(0, 1000), QStringLiteral("市府广场"));
        QCOMPARE(rowLabel(0, 2000), QStringLiteral("113路;20路"));
        QCOMPARE(rowLabel(0, 3000), QStringLiteral("1350米"));
        QCOMPARE(rowLabel(1, 2000), QStringLiteral("暂无"));
        QCOMPARE(rowLabel(1, 3000), QStringLiteral("90米"));

        // A station opens its lines.
        server->setReply({ 200, "{\"status\":200,\"rows\":[{\"name\":\"113路\",\"uid\":\"L113\"}]}" });
        // The tapped row is 北陵公园, as the request's sid=sid-park shows. The root stays busy until
        // the bus list is on top.
        ScreenProbe::tapRow(screen->stationTable(), { 1, 1 });
        QVERIFY(ScreenProbe::isBusy(app->root()));
        QTRY_VERIFY(qobject_cast<BusListViewController*>(app->top()));
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        auto* list = qobject_cast<BusListViewController*>(app->top());
        QCOMPARE(server->requests.last().target, QByteArray("/bus/station/pass?_en=1&pageNum=1&sid=sid-park"));
        // The search case below expects the same flag, 8, on the screen it opens.
        QCOMPARE(list->getFromFlag(), 8);
        QCOMPARE(list->getStationPoi().name, QStringLiteral("北陵公园"));
        QCOMPARE(list->getBuslines().first().uid, QStringLiteral("L113"));
    }

    // With no fix at open, the screen keeps its waiting text. A fix 150 ms later starts no
    // request.
    void withoutAPositionNothingIsAsked()
    {
        open();
        QCOMPARE(screen->statusLabel()->text(), QStringLiteral("正在获取您的位置中..."));
        // A fix that arrives later changes nothing on this screen.
        locate(41.8, 123.4);
        QTest::qWait(150);
        QCOMPARE(server->requests.size(), 0);
        QCOMPARE(screen->statusLabel()->text(), QStringLiteral("正在获取您的位置中..."));
        QVERIFY(screen->stationTable()->isHidden());
    }

    // Three failures: a body with no rows, a status of 500 inside an HTTP 200 reply, and an
    // offline state while the server would still answer.
    void failedSearchSaysNoStations_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isOnline");
        QTest::newRow("empty area") << QByteArray("{\"status\":200,\"rows\":[]}") << true;
        QTest::newRow("server error") << QByteArray("{\"status\":500}") << true;
        QTest::newRow("offline") << nearbyAnswer << false;
    }
    void failedSearchSaysNoStations()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, isOnline);
        // This reachability is local, so the shared one is set back to online before the case
        // returns.
        FixedReachability offline(0);
        if (!isOnline)
            Reachability::setShared(&offline);
        server->setReply({ 200, body });
        locate(41.8, 123.4);
        open();
        QTRY_COMPARE(screen->statusLabel()->text(), QStringLiteral("您周边附近没有公交站点！"));
        QVERIFY(screen->stationTable()->isHidden());
        QVERIFY(!AppState::shared().networkActivityIndicatorVisible());
        Reachability::setShared(&online);
    }

    // Opened without any position, which the search button does not need.
    void searchButtonOpensTheSearch()
    {
        open();
        QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
        app->settle();
        QVERIFY(qobject_cast<SearchViewController*>(app->top()));
        QCOMPARE(app->top()->getFromFlag(), 8);
        QVERIFY(ScreenProbe::analyticsCalls().contains(QStringLiteral("event\tPRAXO_ANALYTICS_NEARBY_CLICK_SEARCH")));
    }
};

QTEST_MAIN(TestNearbyListViewController)
#include "tst_nearbylistviewcontroller.moc"
