/*
 * Tests the screen listing the lines at one station: the static helpers that build each row's text
 * and red span, the HTML escaping of server text, the timed and on-return refreshes, what tapping
 * a stopped or waiting line does, scrolling, and the favourite star. init builds a new harness and
 * a loopback server for each test and points the bus-data base at it; open pushes the screen with
 * the rows and the station in a FilterObj. The server's replies echo the request counter as the
 * first line's name, so a test sees which refresh landed. The shared reachability check is the
 * online one unless a test swaps in the offline one; cleanup puts the default back after the
 * harness and server are gone.
 */
#include "DemoCity.h"
#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "controls/TSPopoverTextProgress.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/TableView.h"
#include "screens/bus/BusListViewController.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "screens/bus/RealBusViewController.h"
#include "store/FavoriteProvider.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
using RowText = BusListViewController::RowText;

// The rid built here, uid plus "-back", is what the real-time screen must report as its bus rid in
// waitingLineOpensTheRealTimeScreenAtThisStation.
BusInfo line(const QString& name, const QString& uid, int num = 0, const QString& numStr = QString())
{
    BusInfo bus;
    bus.name = name;
    bus.uid = uid;
    bus.rid = uid + QStringLiteral("-back");
    bus.num = num;
    bus.numStr = numStr;
    return bus;
}

// A line the demo city data knows, needed where tapping a row really opens the real-time screen.
QString cityLineUid()
{
    return DemoCity::firstLine().value(QStringLiteral("uid")).toString();
}

// A screen to push over the list and pop again.
class OtherScreen : public BaseViewController {
public:
    // Any screen pushed over the list will do: pushing it ends the list's page, and popping it
    // triggers the refresh on return.
    qint64 getMyViewPosition() const override { return 23; }
};
} // namespace

class TestBusListViewController : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RootHarness> app;
    std::unique_ptr<LoopbackHttpServer> server;
    // Both checks are installed through Reachability::setShared and must outlive the harness, so
    // cleanup clears the shared check last.
    FixedReachability online { 1 };
    FixedReachability offline { 0 };
    BusListViewController* screen = nullptr;
    // Reset in init, so no test sees another's changes to the station.
    MapPoiInfo station;

    // The rows go in mTag and the station in mObjs; the screen's back title and the refresh's sid
    // come from this station.
    void open(const QList<BusInfo>& rows)
    {
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = rows;
        filter->mObjs = station;
        filter->mFlag = 9;
        app->root()->showPage(app->top(), new BusListViewController, filter);
        app->settle();
        screen = qobject_cast<BusListViewController*>(app->top());
        QVERIFY(screen);
    }
    // Tag 1000 is the line name, 2000 the stations-to-go text, 3000 the distance text and 4000 the
    // time text, as the rows in these tests show.
    QString rowLabel(int row, int tag)
    {
        return ScreenProbe::rowLabelText(screen->buslineTable(), row, tag);
    }
    // Compares rendered pixels, since the button only exposes its background as an image.
    bool starIs(const QString& imageName)
    {
        return screen->favoriteButton()->backgroundImage().toPixmap().toImage()
            == KitImage::named(imageName).toPixmap().toImage();
    }

private Q_SLOTS:
    void init()
    {
        Reachability::setShared(&online);
        app = std::make_unique<RootHarness>();
        server = std::make_unique<LoopbackHttpServer>();
        // The lines at a station, the request counter "r" coming back as the first line's name.
        server->setReplier([](const LoopbackHttpServer::Request& request) {
            const QUrlQuery query(QUrl(QString::fromLatin1(request.target)));
            return LoopbackHttpServer::Reply { 200,
                "{\"status\":200,\"rows\":[{\"name\":\"r" + query.queryItemValue("r").toUtf8()
                    + "\",\"uid\":\"L1\",\"bus\":{\"num\":3,\"distance\":1500,\"cost\":6}}]}" };
        });
        app->home.writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\n");
        station = MapPoiInfo();
        station.name = QStringLiteral("市府广场");
        station.uid = QStringLiteral("sid-square");
        station.address = QStringLiteral("113路;20路");
    }
    void cleanup()
    {
        app.reset();
        server.reset();
        Reachability::setShared(nullptr);
    }

    // label picks the helper, number feeds its numeric field and serverText its string field;
    // redStart and redLength give the red span within text.
    void rowTexts_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("redStart");
        QTest::addColumn<int>("redLength");
        const QString none;
        QTest::newRow("stations to go") << "num" << 12 << none << "12站后到达" << 0 << 2;
        QTest::newRow("stopped for the day") << "num" << 0 << "末班已过 已收车" << "末班已过 已收车" << 5 << 3;
        QTest::newRow("waiting to leave") << "num" << 0 << "待发车" << "待发车" << 0 << 3;
        QTest::newRow("status without a word") << "num" << 0 << "途中" << "途中" << 0 << 0;
        QTest::newRow("no station text") << "num" << 0 << none << "暂无" << 0 << 0;
        // 800 m gives "距800米" with "800" red from 1, length 3; 1000 m stays in metres, while 1500
        // m becomes "1.5" kilometres.
        QTest::newRow("800 metres") << "distance" << 800 << none << "距800米" << 1 << 3;
        QTest::newRow("1000 metres") << "distance" << 1000 << none << "距1000米" << 1 << 4;
        QTest::newRow("1500 metres as kilometres") << "distance" << 1500 << none << "距1.5公里" << 1 << 3;
        // 12345 m rounds to one decimal, 12.3, so the red span is four characters long.
        QTest::newRow("12.3 kilometres") << "distance" << 12345 << none << "距12.3公里" << 1 << 4;
        QTest::newRow("stopped running") << "distance" << 0 << "已停止运行" << "已停止运行" << 1 << 4;
        QTest::newRow("unknown distance") << "distance" << 0 << "距离?" << "距离?" << 2 << 1;
        QTest::newRow("minutes") << "cost" << 7 << none << "约7分钟后到达" << 1 << 1;
        QTest::newRow("many minutes") << "cost" << 125 << none << "约125分钟后到达" << 1 << 3;
        QTest::newRow("come back tomorrow") << "cost" << 0 << "请明天再看" << "请明天再看" << 1 << 4;
        QTest::newRow("no time, no text") << "cost" << 0 << none << "暂无" << 0 << 0;
    }
    void rowTexts()
    {
        QFETCH(QString, label);
        QFETCH(int, number);
        QFETCH(QString, serverText);
        QFETCH(QString, text);
        QFETCH(int, redStart);
        QFETCH(int, redLength);
        BusInfo bus;
        RowText actual;
        if (label == QLatin1String("num")) {
            bus.num = number;
            bus.numStr = serverText;
            actual = BusListViewController::numText(bus);
        } else if (label == QLatin1String("distance")) {
            bus.distance = number;
            bus.distanceStr = serverText;
            actual = BusListViewController::distanceText(bus);
        } else {
            bus.cost = number;
            bus.costStr = serverText;
            actual = BusListViewController::costText(bus);
        }
        QCOMPARE(actual.text, text);
        QCOMPARE(actual.redLength, redLength);
        // The start is compared only when there is a red span, since a text without one has no
        // start to check.
        if (redLength > 0)
            QCOMPARE(actual.redStart, redStart);
    }

    void serverTextsAreEscaped()
    {
        // Characters 3 to 5 of the raw text are 已收车, so they alone are wrapped in the red span;
        // everything around them, & included, is escaped.
        const QString html = BusListViewController::richText({ QStringLiteral("<b>已收车</b>&"), 3, 3 });
        QCOMPARE(html,
            QStringLiteral("&lt;b&gt;<span style=\"color:#ff0000\">已收车</span>&lt;/b&gt;&amp;"));
        QCOMPARE(
            BusListViewController::richText({ QStringLiteral("<img src=x>") }), QStringLiteral("&lt;img src=x&gt;"));
    }

    void rowsShowAtOnceAndTheFirstRefreshWaitsFiveSeconds()
    {
        // The stopped line's name holds markup and a distance string from the server, so the rows
        // check both plain name display and server text with a red span.
        BusInfo stopped = line(QStringLiteral("<i>20路</i>"), QStringLiteral("L20"), 0, QStringLiteral("已收车"));
        stopped.distanceStr = QStringLiteral("已停止运行");
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        open({ line(QStringLiteral("113路"), QStringLiteral("L113"), 2), stopped });
        QCOMPARE(screen->getBackTitle(), station.name);
        QCOMPARE(rowLabel(0, 1000), QStringLiteral("113路"));
        // Two stations to go: "2" is red from 0, length 1.
        QCOMPARE(rowLabel(0, 2000), QStringLiteral("<span style=\"color:#ff0000\">2</span>站后到达"));
        QCOMPARE(rowLabel(1, 1000), QStringLiteral("<i>20路</i>"));
        QCOMPARE(rowLabel(1, 3000), QStringLiteral("已<span style=\"color:#ff0000\">停止运行</span>"));
        QCOMPARE(rowLabel(1, 4000), QStringLiteral("暂无"));
        QVERIFY(ScreenProbe::analyticsCalls().contains(QStringLiteral("pageBegin\t途径公交列表")));

        // The first timed refresh is awaited for up to ten seconds, then its timing is checked
        // separately.
        QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), 1, 10000);
        // Not before five seconds, however late the loop ran (a coarse timer fires at most a
        // twentieth early).
        QVERIFY2(sinceOpen.elapsed() >= 5000 - 5000 / 20, qPrintable(QString::number(sinceOpen.elapsed())));
        // The counter starts at r=0 for this first timed refresh.
        QCOMPARE(server->requests.first().target, QByteArray("/bus/station/pass?_en=1&pageNum=1&sid=sid-square&r=0"));
        QTRY_COMPARE(rowLabel(0, 1000), QStringLiteral("r0"));
        // The reply carries one row, so the two rows shown at opening are replaced by one in
        // section 1.
        QCOMPARE(screen->buslineTable()->numberOfRowsInSection(1), 1);
        QCOMPARE(rowLabel(0, 3000), QStringLiteral("距<span style=\"color:#ff0000\">1.5</span>公里"));
    }

    void returningRefreshesAtOnceUnderTheBusyIndicator_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("answer arrives") << true;
        QTest::newRow("offline") << false;
    }
    // Pushing another screen must log exactly one pageEnd; going back refreshes at once, without
    // the five-second wait, and shows the busy indicator while waiting.
    void returningRefreshesAtOnceUnderTheBusyIndicator()
    {
        QFETCH(bool, answers);
        open({ line(QStringLiteral("113路"), QStringLiteral("L113"), 2) });
        app->root()->showPage(screen, new OtherScreen);
        app->settle();
        QCOMPARE(ScreenProbe::analyticsCalls().count(QStringLiteral("pageEnd\t途径公交列表")), 1);
        if (!answers)
            Reachability::setShared(&offline);
        app->root()->goBack();
        app->settle();
        QCOMPARE(app->top(), screen);
        if (answers) {
            QVERIFY(ScreenProbe::isBusy(app->root()));
            QTRY_COMPARE(server->requests.size(), 1);
            QCOMPARE(
                server->requests.first().target, QByteArray("/bus/station/pass?_en=1&pageNum=1&sid=sid-square&r=1"));
            QTRY_COMPARE(rowLabel(0, 1000), QStringLiteral("r1"));
        } else {
            // The failed refresh ends the busy state; the rows stay.
            QTRY_VERIFY(!ScreenProbe::isBusy(app->root()));
            QCOMPARE(rowLabel(0, 1000), QStringLiteral("113路"));
            QCOMPARE(server->requests.size(), 0);
        }
        QVERIFY(!ScreenProbe::isBusy(app->root()));
    }

    // A line whose station text says it has stopped for the day shows a pop-up, without the busy
    // indicator, and the list stays on top.
    void stoppedLineShowsThePopUpInsteadOfOpening()
    {
        open({ line(QStringLiteral("20路"), QStringLiteral("L20"), 0, QStringLiteral("今日已收车")) });
        ScreenProbe::tapRow(screen->buslineTable(), { 1, 0 });
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        QTRY_VERIFY(screen->getPopText());
        QCOMPARE(screen->getPopText()->indicatorLabel()->text(), QStringLiteral("该线路已收车，请明天再看。"));
        QVERIFY(screen->getPopText()->isShowing());
        QCOMPARE(app->top(), screen);
    }

    // A line waiting to leave still opens the real-time screen, with flag 16, this station as the
    // current one and the rid built by line().
    void waitingLineOpensTheRealTimeScreenAtThisStation()
    {
        open({ line(QStringLiteral("1路"), cityLineUid(), 0, QStringLiteral("待发车")) });
        ScreenProbe::tapRow(screen->buslineTable(), { 1, 0 });
        QVERIFY(ScreenProbe::isBusy(app->root()));
        QTRY_VERIFY(qobject_cast<RealBusViewController*>(app->top()));
        auto* realBus = qobject_cast<RealBusViewController*>(app->top());
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        QCOMPARE(realBus->getFromFlag(), 16);
        QVERIFY(realBus->getBusLineResult());
        QCOMPARE(realBus->getBusLineResult()->uid, cityLineUid());
        QCOMPARE(realBus->getCurStation(), station.name);
        QCOMPARE(realBus->getBusRid(), cityLineUid() + QStringLiteral("-back"));
    }

    // A long list scrolls with the wheel over a row and with a drag begun on a row; neither opens
    // the line.
    void longListScrollsWithWheelAndDrag()
    {
        QList<BusInfo> rows;
        for (int i = 0; i < 20; ++i)
            rows << line(
                QStringLiteral("%1路").arg(i + 1), QStringLiteral("L%1").arg(i), 0, QStringLiteral("今日已收车"));
        // All twenty rows are stopped lines, so an accidental tap would show the pop-up that the
        // end of the test checks for.
        open(rows);
        TableView* table = screen->buslineTable();
        QVERIFY(table->contentHeight() > table->height());
        // One wheel notch of -120 over a row must scroll the table down.
        ScreenProbe::wheel(table->cellForRowAtIndexPath({ 1, 1 }), QPoint(0, -120));
        QVERIFY(table->contentOffset().y() > 0);

        // The offset is reset so the drag alone must move it at least 100.
        table->setContentOffset(QPointF(0, 0));
        ScreenProbe::drag(table->cellForRowAtIndexPath({ 1, 3 }), QPoint(0, -120), 6, 10);
        QVERIFY(table->contentOffset().y() >= 100);
        QTest::qWait(100);
        QVERIFY(!screen->getPopText() || !screen->getPopText()->isShowing());
        QCOMPARE(app->top(), screen);
    }

    // An unstar that cannot be saved (the user defaults' lock cannot be taken: a folder in its
    // place) tells the rider so; the station stays starred, on screen and in the store.
    void favouriteNotSavedIsTold()
    {
        FavoriteProvider favorites;
        QVERIFY(favorites.insertBDFavorite(station, FavoriteProvider::Stations));
        open({});
        const QString lock = qEnvironmentVariable("VELTO_HOME") + QStringLiteral("/UserDefaults.ini.edit-lock");
        // mkdir fails where a file already exists, so a lock file left by an earlier change is
        // removed first.
        QFile::remove(lock); // the lock file of an earlier change
        QVERIFY(QDir().mkdir(lock));
        QTest::mouseClick(screen->favoriteButton(), Qt::LeftButton);
        // The folder is removed right after the click, so it blocks only this unstar.
        QVERIFY(QDir().rmdir(lock));
        QVERIFY(screen->getIsInFavorite());
        QVERIFY(starIs(QStringLiteral("btn_favorite_yes_normal")));
        QVERIFY(favorites.isInFavoriteByUid(station.uid, FavoriteProvider::Stations));
        QCOMPARE(ScreenProbe::toastTexts(app->window()), QStringList { QStringLiteral("取消收藏站点失败！") });
    }

    // Unstar then star again; each click changes the store and the star image at once and leaves a
    // toast and an analytics event, counted once each.
    void favouriteStarToggles()
    {
        FavoriteProvider favorites;
        QVERIFY(favorites.insertBDFavorite(station, FavoriteProvider::Stations));
        open({});
        QVERIFY(screen->getIsInFavorite());
        QVERIFY(starIs(QStringLiteral("btn_favorite_yes_normal")));

        QTest::mouseClick(screen->favoriteButton(), Qt::LeftButton);
        QVERIFY(!favorites.isInFavoriteByUid(station.uid, FavoriteProvider::Stations));
        QVERIFY(starIs(QStringLiteral("btn_favorite_normal")));
        QTest::mouseClick(screen->favoriteButton(), Qt::LeftButton);
        QVERIFY(favorites.isInFavoriteByUid(station.uid, FavoriteProvider::Stations));
        // The restarred station keeps the address it was opened with.
        QCOMPARE(favorites.getFavorites(FavoriteProvider::Stations)->first().address, station.address);
        QVERIFY(starIs(QStringLiteral("btn_favorite_yes_normal")));
        QCOMPARE(ScreenProbe::toastTexts(app->window()),
            (QStringList { QStringLiteral("已取消收藏站点！"), QStringLiteral("已成功收藏站点！") }));
        const QStringList calls = ScreenProbe::analyticsCalls();
        QCOMPARE(calls.count(QStringLiteral("event\tPRAXO_ANALYTICS_BUSLIST_CLICK_DELETE_FAVORITE")), 1);
        QCOMPARE(calls.count(QStringLiteral("event\tPRAXO_ANALYTICS_BUSLIST_CLICK_FAVORITE")), 1);
    }
};

QTEST_MAIN(TestBusListViewController)
#include "tst_buslistviewcontroller.moc"
