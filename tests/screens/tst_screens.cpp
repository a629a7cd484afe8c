// Renders each screen built so far to build/screens/NAME.png, for people to look at.
#include "DevServer.h"
#include "LoopbackHttpServer.h"
#include "controls/UITextFieldEx.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/AppDelegate.h"
#include "app/BaseViewController.h"
#include "app/GuideViewController.h"
#include "app/ViewController.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/UserDefaults.h"
#include "platform/web/WebNavigationRequest.h"
#include "platform/web/WebView.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/UnclippedView.h"
#include "platform/kit/ViewTag.h"
#include "platform/mapkit/MapBusLineSearch.h"
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapView.h"
#include "platform/mapkit/MapUserLocation.h"
#include "screens/account/AboutViewController.h"
#include "screens/account/ClauseViewController.h"
#include "screens/account/HelpViewController.h"
#include "screens/account/KSTWebViewController.h"
#include "screens/bus/BusListViewController.h"
#include "screens/account/BulletinViewController.h"
#include "screens/bus/FavoriteViewController.h"
#include "screens/bus/MainViewController.h"
#include "screens/bus/FormerMainViewController.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/NearbyListViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/SearchViewController.h"
#include "screens/bus/StationListViewController.h"
#include "screens/bus/TransitDetailViewController.h"
#include "screens/bus/TransitListViewController.h"
#include "platform/mapkit/MapPoiSearch.h"
#include "platform/mapkit/MapPoiResult.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "store/FavoriteProvider.h"
#include "store/GonggaoHelper.h"
#include "data/SummaryInfo.h"
#include "platform/kit/ActionSheet.h"
#include "platform/kit/ImageView.h"
#include "screens/account/ForgetPassViewController.h"
#include "screens/account/ForgetSecondViewController.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/MoreViewController.h"
#include "screens/account/RigesterViewController.h"
#include "screens/account/SuggestViewController.h"
#include "store/FmdbHelper.h"
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QDir>
#include <QLabel>
#include <QtTest>

namespace {
// A plain screen with a title from the screen-id table and a right-hand button.
class TitledScreen : public BaseViewController {
public:
    // pos is what getMyViewPosition returns, the index that picks the title from the screen-id
    // table. backTitle defaults to a null text.
    explicit TitledScreen(qint64 pos, QString backTitle = QString())
        : pos(pos)
        , backTitle(std::move(backTitle))
    {
    }
    qint64 getMyViewPosition() const override { return pos; }
    QString getBackTitle() override { return backTitle; }

private:
    qint64 pos;
    QString backTitle;
};
} // namespace

class TestScreens : public QObject {
    Q_OBJECT
private:
    // VELTO_BINARY_DIR is a compile-time string literal; it is joined here with "/screens".
    QString outDir = QStringLiteral(VELTO_BINARY_DIR "/screens");

    void save(QWidget* window, const QString& name)
    {
        // Runs pending events so that layout and painting are done before the grab. If the save
        // fails, QVERIFY ends only this helper: the failure is recorded and the calling test goes
        // on.
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(outDir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    // mkpath also creates missing parent folders, and it succeeds if the folder already exists.
    void initTestCase() { QDir().mkpath(outDir); }

    void guidePages()
    {
        RootHarness app(RootHarness::FirstLaunch);
        // On first launch the window's root view controller is the guide.
        auto* guide = qobject_cast<GuideViewController*>(app.window()->rootViewController());
        QVERIFY(guide);
        save(app.window(), QStringLiteral("guide-1"));
        // 2 × 320 is the offset of the third page at a width of 320. The delegate call is then
        // made by hand, as the end of a swipe would make it.
        guide->myscrollview()->setContentOffset(QPointF(2 * 320, 0));
        guide->scrollViewDidEndDecelerating(guide->myscrollview());
        save(app.window(), QStringLiteral("guide-3"));
    }

    void mainView()
    {
        RootHarness app;
        save(app.window(), QStringLiteral("home"));
        // 17 and 24 are screen-id positions. Each page opens over the previous one, so the alert
        // appears over the long-title page.
        app.root()->showPage(app.top(), new TitledScreen(17));
        app.settle();
        save(app.window(), QStringLiteral("bulletins-title-bar"));
        app.root()->showPage(app.top(), new TitledScreen(24));
        app.settle();
        save(app.window(), QStringLiteral("long-title-bar"));
        app.root()->showDialog(QStringLiteral("设置到站提醒？"), true, nullptr, QStringLiteral("设置提醒"),
            QStringLiteral("取消设置"));
        save(app.window(), QStringLiteral("alert"));
    }

    // The web page screen on devserver's 4G+ page, its order page behind the loading overlay, and
    // the two result pages with their alerts.
    void webPages()
    {
        DevServer server;
        QVERIFY(server.isRunning());
        const QByteArray base = server.baseUrl().toUtf8();
        // Both server bases point at the dev server. The phone stored as userPhone matches the
        // assPhone in the page URLs.
        RootHarness app(RootHarness::SecondLaunch, "[servers]\nbusDataBase=" + base + "\nbusinessBase=" + base + "\n");
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("13800000000"), QStringLiteral("userPhone"));
        auto* screen = new KSTWebViewController;
        screen->setViewPosition(32);
        const QString pages
            = server.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/invoicePrinting/");
        screen->setUrl(pages + QStringLiteral("introduction.do?assPhone=13800000000"));
        app.root()->showPage(app.top(), screen);
        app.settle();
        WebView* view = screen->webView();
        QVERIFY(view);
        const auto shot = [&](const QString& title, const QString& name) {
            // Waits up to 60 s for the page title, which marks the load as done.
            QTRY_COMPARE_WITH_TIMEOUT(view->title(), title, 60000);
            QTest::qWait(500); // the engine paints a moment after the load
            save(app.window(), name);
        };
        shot(QStringLiteral("我的4G+"), QStringLiteral("webpage"));
        const QUrl order(pages + QStringLiteral("orderPayment.do?assPhone=13800000000&productId=1"));
        // The order page's link shows the overlay until the page has loaded.
        QVERIFY(screen->shouldStartLoadWithRequest({ order, WebNavigationRequest::LinkClicked, true, {}, {} }));
        save(app.window(), QStringLiteral("webpage-loading"));
        view->loadUrl(order);
        shot(QStringLiteral("订单支付"), QStringLiteral("webpage-order"));
        // Each result notification leads to a page whose title the shot waits for, with an alert
        // over it. The alert is dismissed with button 0, so the next result's alert is the last
        // one visible.
        screen->weChatPayResultNoti(QStringLiteral("支付成功"));
        shot(QStringLiteral("支付成功"), QStringLiteral("webpage-paid"));
        AlertView::visibleAlerts().last()->dismissWithClickedButtonIndex(0, false);
        screen->weChatPayResultNoti(QStringLiteral("用户中途取消"));
        shot(QStringLiteral("支付失败"), QStringLiteral("webpage-failed"));
        AlertView::visibleAlerts().last()->dismissWithClickedButtonIndex(0, false);
    }

    void busyIndicator()
    {
        RootHarness app;
        app.root()->showProgress(QStringLiteral("正在搜索中..."));
        save(app.window(), QStringLiteral("busy"));
        app.root()->hideProgress();
    }

    void searchScreens()
    {
        // Reachability is made online before the harness is built, and cleared at the end.
        FixedReachability online(1);
        Reachability::setShared(&online);
        RootHarness app;
        LoopbackHttpServer server;
        // Replies by path: the station search returns two stations, and the nearby query two
        // stations at 320 and 1350. Any other path gets a default reply.
        server.setReplier([](const LoopbackHttpServer::Request& request) {
            const QString path = QUrl(QString::fromLatin1(request.target)).path();
            LoopbackHttpServer::Reply reply;
            if (path == QLatin1String("/bus/station"))
                reply.body
                    = "{\"status\":200,\"rows\":[{\"name\":\"北站\",\"uid\":\"a\",\"lineNames\":\"113路;20路;58路\"},"
                      "{\"name\":\"北站路\",\"uid\":\"b\",\"lineNames\":\"113路\"}]}";
            else if (path == QLatin1String("/bus/station/nearby"))
                reply.body = "{\"status\":200,\"rows\":[{\"name\":\"市府广场\",\"uid\":\"a\",\"lineNames\":\"113路;"
                             "20路\",\"distance\":320},"
                             "{\"name\":\"青年大街市府路\",\"uid\":\"b\",\"lineNames\":\"\",\"distance\":1350}]}";
            return reply;
        });
        // The config points the bus data base at the loopback server before any screen searches.
        app.home.writeConfig("[servers]\nbusDataBase=" + server.baseUrl().toUtf8() + "\n");
        FavoriteProvider favorites;
        PoiInfo favorite;
        favorite.name = QStringLiteral("113路(北站-南塔)");
        favorite.uid = QStringLiteral("L113");
        // The saved line gives the lines segment something to show.
        QVERIFY(favorites.insertFavorite(favorite, FavoriteProvider::Buslines));

        app.root()->showPage(app.top(), new SearchViewController);
        app.settle();
        auto* search = qobject_cast<SearchViewController*>(app.top());
        QVERIFY(search);
        save(app.window(), QStringLiteral("search-lines"));
        // The station segment as a rider picks it: a click on the segmented control.
        SegmentedControl* segment = search->segmentedControl();
        // The click lands at the centre of segment 1. finishSlide then ends the slide at once, so
        // the shot shows the station segment in place.
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->segmentRect(1).center().toPoint());
        search->finishSlide();
        QCOMPARE(segment->selectedSegmentIndex(), 1);
        search->keywordField()->setText(QStringLiteral("北站"));
        search->doSearch();
        // Waits for the two stations of the /bus/station reply.
        QTRY_COMPARE(search->getStations().size(), 2);
        save(app.window(), QStringLiteral("search-stations"));

        // Two buses with numbers and one with texts only, so the list shows both the numeric and
        // the text forms.
        BusInfo near;
        near.name = QStringLiteral("113路");
        near.num = 2;
        near.distance = 800;
        near.cost = 3;
        BusInfo far;
        far.name = QStringLiteral("20路");
        far.num = 11;
        far.distance = 5400;
        far.cost = 21;
        BusInfo stopped;
        stopped.name = QStringLiteral("58路");
        stopped.numStr = QStringLiteral("已收车");
        stopped.distanceStr = QStringLiteral("停止运行");
        stopped.costStr = QStringLiteral("明天再看");
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = QList<BusInfo> { near, far, stopped };
        MapPoiInfo station;
        station.name = QStringLiteral("北站");
        station.uid = QStringLiteral("a");
        // The station goes in mObjs as a single place, and the buses go in mTag.
        filter->mObjs = station;
        app.root()->showPage(app.top(), new BusListViewController, filter);
        app.settle();
        save(app.window(), QStringLiteral("buslist"));

        app.root()->showPage(app.top(), new NearbyListViewController);
        app.settle();
        // Before any location update, the nearby screen shows its waiting state.
        save(app.window(), QStringLiteral("nearby-waiting"));
        auto location = std::make_shared<MapUserLocation>();
        location->coordinate = { 41.725297, 123.476675 };
        app.root()->didUpdateUserLocation(MapUserLocationPtr(location), 41.725297, 123.476675);
        // After the update a second nearby screen is opened, and the test waits for its table to
        // become visible.
        app.root()->showPage(app.top(), new NearbyListViewController);
        app.settle();
        auto* nearby = qobject_cast<NearbyListViewController*>(app.top());
        QVERIFY(nearby);
        QTRY_VERIFY(!nearby->stationTable()->isHidden());
        save(app.window(), QStringLiteral("nearby"));
        Reachability::setShared(nullptr);
    }

    // A line of the demo city against velto-devserver at eight in the morning: the real-time
    // screen with its buses and the alarm mark, a bus's pop-up, and the line on the map.
    void realTimeAndMap()
    {
#ifndef VELTO_DEVSERVER
        // Without the dev server build this test is skipped; the code below must still compile.
        QSKIP("velto-devserver is not built");
#endif
        FixedReachability online(1);
        Reachability::setShared(&online);
        DevServer server;
        QVERIFY(server.isRunning());
        // The clock is given in seconds: 8 × 3600 = 28800, eight in the morning.
        QVERIFY(server.setClock(8 * 3600));
        RootHarness app;
        app.home.writeConfig("[servers]\nbusDataBase=" + server.baseUrl().toUtf8() + "\n");
        ScreenProbe::logIn(QStringLiteral("13800000000"));
        app.root()->Notification(QVariant());

        auto line = std::make_shared<MapBusLineResult>();
        // find returns 0 on success and fills line with the first line of the demo city.
        QCOMPARE(MapBusLineSearch::find(MapCityData::shared().get(),
                     { MapCityData::shared()->city, MapCityData::shared()->lines.first().uid }, *line),
            0);
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = line;
        // The chosen station is the fourth from the end; with 20 stations that is index 16.
        filter->mKey = line->busStations.at(line->busStations.size() - 4).title;
        filter->mObjs = MapCityData::shared()->lines.first().pairUid;
        app.root()->showPage(app.top(), new RealBusViewController, filter);
        app.settle();
        auto* screen = qobject_cast<RealBusViewController*>(app.top());
        QVERIFY(screen);

        // The alarm goes on a station near the chosen one whose next bus is still far away, so
        // that the mark stays on the screen.
        int alarmAt = -1;
        // Walks back from the station before the selected one. It stops at the first station whose
        // next bus is unknown or more than 1500 away. Index 0 is never tried, so alarmAt stays -1
        // if none qualifies, and the check below fails.
        for (int index = screen->getSelectedIndex() - 1; index > 0 && alarmAt < 0; --index) {
            const QJsonObject next
                = server.nextBus(line->uid, RealBusViewController::stationIdOf(line->busStations.at(index).title));
            if (next.isEmpty() || next.value(QStringLiteral("distance")).toInt() > 1500)
                alarmAt = index;
        }
        QVERIFY(alarmAt > 0);
        // Station views are tagged index + 10000 in the container. Inside each, the long-press
        // target carries the index itself.
        auto* station = ViewTag::viewWithTag(screen->getStationContainerView(), alarmAt + 10000);
        ScreenProbe::longPress(ViewTag::viewWithTag(station, alarmAt));
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        save(app.window(), QStringLiteral("realtime-alarm-dialog"));
        AlertView::visibleAlerts().first()->dismissWithClickedButtonIndex(0, false);
        const auto busViews = [screen] {
            // Only direct QLabel children of the container count as buses.
            return screen->getRealBusContainerView()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        };
        QTRY_VERIFY(!busViews().isEmpty());
        QTest::qWait(400); // the alarm mark's widening
        save(app.window(), QStringLiteral("realtime"));

        ScreenProbe::tap(busViews().first());
        // The pop-up must exist and be visible after a tap. The test then waits up to 10 s for it
        // to go again before moving on.
        QTRY_VERIFY(screen->mPopText() && screen->mPopText()->isVisible());
        QTest::qWait(300); // the fade-in
        save(app.window(), QStringLiteral("realtime-bus-popup"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->mPopText() || !screen->mPopText()->isVisible(), 10000);

        // Three failed polls in a row: the buses stay, greyed and marked out of date.
        screen->onRealBusTrackFailed(3);
        save(app.window(), QStringLiteral("realtime-out-of-date"));
        screen->onRealBusTrackResult(RealbusResult());

        screen->showMap(nullptr);
        app.settle();
        auto* map = qobject_cast<MapViewController*>(app.top());
        QVERIFY(map);
        // The first annotation is awaited before the pause for the move.
        QTRY_VERIFY(map->firstAnno());
        QTest::qWait(800); // the map's move to the line
        save(app.window(), QStringLiteral("map-line"));
        // The map takes the same three-failure call as the real-time screen, for its own
        // out-of-date shot.
        map->onRealBusTrackFailed(3);
        save(app.window(), QStringLiteral("map-line-out-of-date"));
        Reachability::setShared(nullptr);
    }

    // About, help, the terms at their top and end, and the former home with its bulletin mark.
    void informationScreens()
    {
        RootHarness app;
        app.root()->showPage(app.top(), new AboutViewController);
        app.settle();
        save(app.window(), QStringLiteral("about"));
        app.root()->showPage(app.top(), new ClauseViewController);
        app.settle();
        save(app.window(), QStringLiteral("terms"));
        auto* terms = qobject_cast<ClauseViewController*>(app.top());
        QVERIFY(terms);
        // The offset is content height minus view height, which shows the last screenful: content
        // of 2000 in a view of 500 scrolls to 1500.
        terms->scrollView()->setContentOffset(
            QPointF(0, terms->scrollView()->contentSize().height() - terms->scrollView()->height()));
        save(app.window(), QStringLiteral("terms-end"));
        app.root()->showPage(app.top(), new HelpViewController);
        app.settle();
        save(app.window(), QStringLiteral("help"));
        app.root()->showPage(app.top(), new FormerMainViewController);
        app.settle();
        app.root()->onNoticeResult(nullptr, 0, true);
        save(app.window(), QStringLiteral("former-home"));
    }

    void homeAtBothSizes_data()
    {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QString>("name");
        // An empty device section keeps the default size of 320 × 568; the second row sets 375 ×
        // 667.
        QTest::newRow("320 x 568") << QByteArray("") << QStringLiteral("home-320x568");
        QTest::newRow("375 x 667") << QByteArray("[device]\nscreenWidth=375\nscreenHeight=667\n")
                                   << QStringLiteral("home-375x667");
    }
    void homeAtBothSizes()
    {
        QFETCH(QByteArray, device);
        QFETCH(QString, name);
        RootHarness app(RootHarness::SecondLaunch,
            "[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n" + device);
        auto* home = qobject_cast<MainViewController*>(app.top());
        QVERIFY(home);
        // Unanswered, the carousel shows its own picture and the weather its placeholders.
        QTRY_COMPARE(home->adBanner()->pages().size(), 1);
        QTRY_VERIFY(!home->windLabel()->text().isEmpty());
        SummaryInfo summary;
        summary.activeNum = 1280;
        summary.allAccessNum = 35126;
        // The summary counts and the notice flag are passed in directly, not fetched from a
        // server.
        home->onSummaryReceive(summary);
        home->onNoticeReceive(true);
        save(app.window(), name);
        // After dealTimer and a 700 ms wait, the second shot is saved with -weather added to the
        // name.
        home->dealTimer();
        QTest::qWait(700);
        save(app.window(), name + QStringLiteral("-weather"));
    }

    void bulletinList()
    {
        FixedReachability online(1);
        Reachability::setShared(&online);
        RootHarness app;
        LoopbackHttpServer server;
        // setReply gives the same reply to every request: two notices, n1 and n2, with timestamps
        // in milliseconds.
        server.setReply({ 200,
            "{\"status\":200,\"timeStamp\":1700000000000,\"rows\":["
            "{\"id\":\"n1\",\"title\":\"113路临时改道\",\"url\":\"http://127.0.0.1:9/"
            "1\",\"summary\":\"因道路施工，113路临时绕行\",\"pubTime\":1700000000000,\"image\":\"\"},"
            "{\"id\":\"n2\",\"title\":\"春节期间运营时间调整\",\"url\":\"http://127.0.0.1:9/"
            "2\",\"summary\":\"末班车延后至23点\",\"pubTime\":1690000000000,\"image\":\"\"}]}" });
        app.home.writeConfig("[servers]\nbusDataBase=" + server.baseUrl().toUtf8() + "\n");
        GonggaoHelper read;
        read.creatGonggaoTable();
        // n2 is stored as read before the screen opens, so one notice is read and one is not.
        read.insertGonggaoId(QStringLiteral("n2"));
        app.root()->showPage(app.top(), new BulletinViewController);
        app.settle();
        auto* screen = qobject_cast<BulletinViewController*>(app.top());
        QVERIFY(screen);
        // Waits until the screen holds a notice list.
        QTRY_VERIFY(screen->notices().has_value());
        // The progress indicator is hidden so it is not in the shot.
        app.root()->hideProgress();
        save(app.window(), QStringLiteral("bulletins"));
        Reachability::setShared(nullptr);
    }

    void favourites()
    {
        RootHarness app;
        FavoriteProvider favorites;
        QList<PoiInfo> stations;
        // Each station uses its name as its uid, and the same three lines as its address.
        for (const char* name : { "市府广场", "北陵公园", "青年大街市府路" }) {
            PoiInfo poi;
            poi.name = QString::fromUtf8(name);
            poi.uid = poi.name;
            poi.address = QStringLiteral("113路;20路;58路");
            stations.append(poi);
        }
        // The stations are stored before the screen opens. The first shot is of the lines tab,
        // where nothing was saved.
        QVERIFY(favorites.updateFavorite(stations, FavoriteProvider::Stations));
        app.root()->showPage(app.top(), new FavoriteViewController);
        app.settle();
        auto* screen = qobject_cast<FavoriteViewController*>(app.top());
        QVERIFY(screen);
        save(app.window(), QStringLiteral("favourites-empty-lines"));
        // Switches to tab 1 and ends the slide, then enters edit mode and taps row 1 of section 0
        // in that tab's table.
        screen->changeFavoriteTypeWithIndex(1);
        screen->finishSlide();
        screen->doEdit();
        ScreenProbe::tapRow(screen->getTableViewByIndex(1), { 0, 1 });
        save(app.window(), QStringLiteral("favourites-stations-edit"));
    }

    // Route planning in the demo city: the planning map with the planning places, the station
    // choice, the plan list, a plan's detail and the plan on the map.
    void routePlanning()
    {
        FixedReachability online(1);
        Reachability::setShared(&online);
        RootHarness app;
        FavoriteProvider favorites;
        // Each name is searched in the demo city data, where 0 means success, and its first hit is
        // stored as a suggestion.
        for (const QString& name : { QStringLiteral("沈阳故宫"), QStringLiteral("北陵公园"), QStringLiteral("中街") }) {
            MapPoiResult found;
            QCOMPARE(
                MapPoiSearch::find(MapCityData::shared().get(), { 0, 50, name, QStringLiteral("沈阳") }, found), 0);
            QVERIFY(favorites.insertBDFavorite(found.poiInfoList.first(), FavoriteProvider::Suggests));
        }
        auto location = std::make_shared<MapUserLocation>();
        location->coordinate = { 41.725297, 123.476675 };
        // The location is set before the map opens, so the start field reads 我的位置.
        app.root()->didUpdateUserLocation(MapUserLocationPtr(location), 41.725297, 123.476675);

        app.root()->showPage(app.top(), new MapViewController);
        app.settle();
        auto* map = qobject_cast<MapViewController*>(app.top());
        QVERIFY(map);
        QCOMPARE(map->getStartTextField()->text(), QStringLiteral("我的位置"));
        QVERIFY(map->getSuggestView()->isHidden());
        save(app.window(), QStringLiteral("map-planning"));
        // Starting to edit the end field shows the suggestion list, which is hidden again before
        // the search.
        map->textFieldDidBeginEditing(map->getEndTextField());
        save(app.window(), QStringLiteral("map-planning-suggestions"));
        map->hideSuggestView(true);

        map->getEndTextField()->setText(QStringLiteral("青年公园"));
        map->doSearch();
        // The search leads to the station choice; QTRY waits for it to be on top.
        QTRY_VERIFY(qobject_cast<StationListViewController*>(app.top()));
        app.settle();
        save(app.window(), QStringLiteral("station-choice"));
        auto* choice = qobject_cast<StationListViewController*>(app.top());
        // Picking row 0 of section 1 leads on to the plan list.
        ScreenProbe::tapRow(choice->getTableView(), { 1, 0 });
        QTRY_VERIFY(qobject_cast<TransitListViewController*>(app.top()));
        app.settle();
        save(app.window(), QStringLiteral("transit-list"));

        auto* list = qobject_cast<TransitListViewController*>(app.top());
        int rideRow = 0;
        // Runs from the last plan to the first and keeps the last match. rideRow therefore ends on
        // the lowest row whose title contains →, or 0 if none does: titles "", "113路→1号线",
        // "20路→2号线" give row 1.
        for (int i = int(list->getTransitResult()->routes.size()) - 1; i >= 0; --i) {
            if (list->getTransitResult()->routes.at(i)->title.contains(QStringLiteral("→")))
                rideRow = i;
        }
        ScreenProbe::tapRow(list->getTableView(), { 1, rideRow });
        app.settle();
        QVERIFY(qobject_cast<TransitDetailViewController*>(app.top()));
        save(app.window(), QStringLiteral("transit-detail"));

        qobject_cast<TransitDetailViewController*>(app.top())->showMap();
        app.settle();
        auto* route = qobject_cast<MapViewController*>(app.top());
        QVERIFY(route && route->mode() == MapViewController::TransitRoute);
        QTest::qWait(800); // the map's move to the route
        save(app.window(), QStringLiteral("map-route"));

        // Back past the plans and the station choice: the planning map as it appears again, its
        // list of planning places closed.
        for (int back = 0; back < 4; ++back) {
            app.root()->goBack();
            app.settle();
        }
        QCOMPARE(app.top(), map);
        QVERIFY(map->getSuggestView()->isHidden());
        save(app.window(), QStringLiteral("map-planning-back"));
        Reachability::setShared(nullptr);
    }

    void accountScreens()
    {
        RootHarness app;
        FmdbHelper store;
        // Two stored accounts, with times 100 and 200, give the login screen's account sheet its
        // entries.
        store.creatPersonTable();
        (void)store.insert(
            { { "phonenum", "13800000001" }, { "password", "E1DB6F0379E148A24BE84916D1457BD0" }, { "time", "100" } });
        (void)store.insert(
            { { "phonenum", "13800000002" }, { "password", "25A4A81B2F792C43F44F9FB14D58D01B" }, { "time", "200" } });
        auto open = [&app](BaseViewController* screen) {
            app.root()->showPage(app.top(), screen);
            app.settle();
        };
        open(new MoreViewController);
        save(app.window(), QStringLiteral("more-logged-out"));
        open(new LoginViewController);
        save(app.window(), QStringLiteral("login"));
        auto* login = qobject_cast<LoginViewController*>(app.top());
        QVERIFY(login);
        // Tapping the arrow opens the account sheet. Each visible sheet is then dismissed with
        // button 2, and the result is saved as the picked state.
        ScreenProbe::tap(login->accountArrow());
        save(app.window(), QStringLiteral("login-account-sheet"));
        for (ActionSheet* sheet : ActionSheet::visibleSheets())
            sheet->dismissWithClickedButtonIndex(2, false);
        save(app.window(), QStringLiteral("login-picked"));
        open(new RigesterViewController);
        auto* registration = qobject_cast<RigesterViewController*>(app.top());
        QVERIFY(registration);
        registration->getUsernameTF()->setText(QStringLiteral("13800000003"));
        registration->getSmsCodeTF()->setText(QStringLiteral("123456"));
        registration->getPasswordTF()->setText(QStringLiteral("secret"));
        save(app.window(), QStringLiteral("register"));
        app.root()->goBack();
        app.settle();
        open(new ForgetPassViewController);
        save(app.window(), QStringLiteral("forget-1"));
        open(new ForgetSecondViewController);
        save(app.window(), QStringLiteral("forget-2"));
        // Goes back until two controllers remain, which leaves the More screen on top; the cast
        // below checks this.
        while (app.root()->getControllers().size() > 2) {
            app.root()->goBack();
            app.settle();
        }
        ScreenProbe::logIn(QStringLiteral("13800000001"));
        // After the login, Notification is called by hand so the More screen can show the
        // logged-in state.
        app.root()->Notification(QVariant());
        auto* more = qobject_cast<MoreViewController*>(app.top());
        QVERIFY(more);
        more->setLoginUI();
        save(app.window(), QStringLiteral("more-logged-in"));
        more->qiehuanzhanghao();
        save(app.window(), QStringLiteral("more-switch-sheet"));
        // The switch-account sheet is dismissed with button 0 before the feedback screen opens.
        for (ActionSheet* sheet : ActionSheet::visibleSheets())
            sheet->dismissWithClickedButtonIndex(0, false);
        open(new SuggestViewController);
        qobject_cast<SuggestViewController*>(app.top())->suggestTF()->setPlainText(QStringLiteral("站牌上的时间不准"));
        save(app.window(), QStringLiteral("feedback"));
    }
};

// Runs each private slot as a test. Each shot lands under the screens folder even when a later
// check in the same test fails.
QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
