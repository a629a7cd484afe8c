/*
 * Tests the former main screen, a grid of five tiles. It checks tile geometry and titles, the
 * screen each tile opens and the analytics each tap logs. It also covers the bulletin check
 * request, the new-bulletin mark, the summary text, and shake handling. init starts a loopback
 * server that answers every request with hasNew false, and points busDataBase at it, so each
 * visit's bulletin check reaches that server. Broadcast results are injected by calling the root's
 * onNoticeResult and onSummaryTrackResult directly; cleanup nulls the screen pointer, then
 * destroys the harness and then the server.
 */
#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "data/SummaryInfo.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/ShakeShortcut.h"
#include "platform/kit/SystemSound.h"
#include "platform/kit/UserDefaults.h"
#include "screens/bus/FormerMainViewController.h"
#include "screens/bus/NearbyListViewController.h"

#include <QLabel>
#include <QtTest>

namespace {
// The order follows the gridButtons() indexes, so a Tile value indexes the button list directly.
enum Tile { MapTile, NearbyTile, BulletinTile, FavoriteTile, SearchTile };

// Integer widget geometry is compared with fractional frames, allowing half a point per value: for
// r3 = 154.67 a height of 155 passes and 154 fails.
bool near(const QRect& actual, const QRectF& expected)
{
    return qAbs(actual.x() - expected.x()) <= 0.5 && qAbs(actual.y() - expected.y()) <= 0.5
        && qAbs(actual.width() - expected.width()) <= 0.5 && qAbs(actual.height() - expected.height()) <= 0.5;
}
} // namespace

class TestFormerMainViewController : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RootHarness> app;
    std::unique_ptr<LoopbackHttpServer> server;
    FixedReachability online { 1 };
    // Set by open() and nulled in cleanup before the harness that owns the widget is destroyed.
    FormerMainViewController* screen = nullptr;

    void open()
    {
        app->root()->showPage(app->top(), new FormerMainViewController);
        app->settle();
        screen = qobject_cast<FormerMainViewController*>(app->top());
        QVERIFY(screen);
    }
    // Pops the top page and settles, so the grid screen appears again; newBulletinCheck relies on
    // that appearance sending a new check.
    void back()
    {
        app->root()->goBack();
        app->settle();
    }
    KitButton* tile(Tile which) const { return screen->gridButtons().at(which); }
    // Keeps only bulletin checks by target prefix, so requests from other screens do not change
    // the counts.
    QList<LoopbackHttpServer::Request> noticeChecks() const
    {
        QList<LoopbackHttpServer::Request> checks;
        for (const auto& request : server->requests)
            if (request.target.startsWith("/bus/notice/check"))
                checks << request;
        return checks;
    }

private Q_SLOTS:
    void init()
    {
        Reachability::setShared(&online);
        app = std::make_unique<RootHarness>();
        server = std::make_unique<LoopbackHttpServer>();
        server->setReply({ 200, "{\"status\":200,\"hasNew\":false}" });
        // Each test gets its own server port, so the config is rewritten in every init.
        app->home.writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\n");
    }
    void cleanup()
    {
        screen = nullptr;
        app.reset();
        server.reset();
        Reachability::setShared(nullptr);
    }

    // 320 x 504 under the title bar: search, favourites and bulletins down the left, nearby above
    // the map on the right, 10-point margins and gaps.
    void tilesFillTheScreen_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QRectF>("frame");
        // 504 minus four 10-point gaps leaves 464 for three left tiles, 154.67 each: search at y
        // 10, favourites at r3 + 20 ≈ 174.67, bulletins at 2 * r3 + 30 ≈ 339.33, ending at 494; on
        // the right, 10 + 237 + 10 + 237 + 10 = 504.
        const double r3 = (504.0 - 40) / 3;
        QTest::newRow("map") << int(MapTile) << QStringLiteral("我要去") << QRectF(165, 257, 145, 237);
        QTest::newRow("nearby") << int(NearbyTile) << QStringLiteral("到站查询") << QRectF(165, 10, 145, 237);
        QTest::newRow("bulletins") << int(BulletinTile) << QStringLiteral("公告栏") << QRectF(10, 2 * r3 + 30, 145, r3);
        QTest::newRow("favourites") << int(FavoriteTile) << QStringLiteral("线路收藏") << QRectF(10, r3 + 20, 145, r3);
        QTest::newRow("search") << int(SearchTile) << QStringLiteral("线路搜索") << QRectF(10, 10, 145, r3);
    }
    void tilesFillTheScreen()
    {
        QFETCH(int, tile);
        QFETCH(QString, title);
        QFETCH(QRectF, frame);
        open();
        QCOMPARE(screen->gridView()->geometry(), QRect(0, 0, 320, 504));
        QCOMPARE(screen->gridButtons().size(), 5);
        KitButton* button = screen->gridButtons().at(tile);
        QVERIFY2(near(button->geometry(), frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                               .arg(button->x())
                                                               .arg(button->y())
                                                               .arg(button->width())
                                                               .arg(button->height())));
        auto* label = button->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), title);
        // The title is inset 6 points from the tile's left and top, 20 high, and 12 narrower than
        // the tile (145 - 12 = 133).
        QCOMPARE(label->geometry(), QRectF(6, 6, frame.width() - 12, 20).toRect());
        // The icon sits in the middle of the tile.
        auto* icon = button->findChild<ImageView*>();
        QVERIFY(icon && !icon->image().isNull());
        // The centre is in tile coordinates, so it must lie within one point of half the tile's
        // width and height.
        const QPointF iconCentre = QRectF(icon->geometry()).center();
        QVERIFY2(qAbs(iconCentre.x() - frame.width() / 2) <= 1 && qAbs(iconCentre.y() - frame.height() / 2) <= 1,
            qPrintable(QStringLiteral("icon centre %1,%2").arg(iconCentre.x()).arg(iconCentre.y())));
    }

    void tilesOpenTheirScreens_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<QString>("event");
        // opens is the getMyViewPosition expected of the screen each tile pushes.
        QTest::addColumn<qint64>("opens");
        QTest::newRow("map in planning mode")
            << int(MapTile) << QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_MYGOTO") << qint64(3);
        QTest::newRow("nearby") << int(NearbyTile) << QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_NEARBY")
                                << qint64(8);
        QTest::newRow("bulletins") << int(BulletinTile) << QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_BULLETIN")
                                   << qint64(17);
        QTest::newRow("favourites") << int(FavoriteTile)
                                    << QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_COLLECTION") << qint64(25);
        QTest::newRow("search") << int(SearchTile) << QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_SEARCH")
                                << qint64(9);
    }
    void tilesOpenTheirScreens()
    {
        QFETCH(int, tile);
        QFETCH(QString, event);
        QFETCH(qint64, opens);
        open();
        QVERIFY(ScreenProbe::analyticsCalls().contains(QStringLiteral("pageBegin\t实时公交")));
        // The tap logs the tile's event and a pageEnd for 实时公交, and pushes a screen whose
        // from-flag is 273 for every tile.
        QTest::mouseClick(this->tile(Tile(tile)), Qt::LeftButton);
        app->settle();
        auto* opened = app->top();
        QCOMPARE(opened->getMyViewPosition(), opens);
        QCOMPARE(opened->getFromFlag(), 273);
        const QStringList calls = ScreenProbe::analyticsCalls();
        QVERIFY(calls.contains(QStringLiteral("event\t") + event));
        QVERIFY(calls.contains(QStringLiteral("pageEnd\t实时公交")));
    }

    // Every visit asks whether bulletins newer than the stored time exist; a YES shows the mark.
    void newBulletinCheck_data()
    {
        // storedTime is written to key_last_notice_time when valid; the request repeats it twice
        // in its time parameter, and with nothing stored it sends 0,0.
        QTest::addColumn<QVariant>("storedTime");
        QTest::addColumn<QByteArray>("expectedTarget");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("markShown");
        QTest::newRow("nothing stored, new") << QVariant() << QByteArray("/bus/notice/check?_en=1&time=0,0")
                                             << QByteArray("{\"status\":200,\"hasNew\":true}") << true;
        QTest::newRow("stored time, nothing new")
            << QVariant(qint64(1418012345678)) << QByteArray("/bus/notice/check?_en=1&time=1418012345678,1418012345678")
            << QByteArray("{\"status\":200,\"hasNew\":false}") << false;
        QTest::newRow("failed check") << QVariant() << QByteArray("/bus/notice/check?_en=1&time=0,0")
                                      << QByteArray("not json") << false;
    }
    void newBulletinCheck()
    {
        QFETCH(QVariant, storedTime);
        QFETCH(QByteArray, expectedTarget);
        QFETCH(QByteArray, answer);
        QFETCH(bool, markShown);
        if (storedTime.isValid())
            UserDefaults::standardUserDefaults().setObject(storedTime, QStringLiteral("key_last_notice_time"));
        server->setReply({ 200, answer });
        open();
        QTRY_COMPARE(noticeChecks().size(), 1);
        QCOMPARE(noticeChecks().first().target, expectedTarget);
        // A hidden mark cannot be awaited, so the negative cases wait 200 ms for the reply to be
        // handled and then check that the mark stayed hidden.
        if (markShown) {
            QTRY_VERIFY(screen->noticeMark()->isVisible());
        } else {
            QTest::qWait(200);
            QVERIFY(!screen->noticeMark()->isVisible());
        }

        // The next visit asks again.
        back();
        open();
        QTRY_COMPARE(noticeChecks().size(), 2);
    }

    // The mark follows the broadcasts: YES shows it, NO leaves it, the bulletin tile hides it.
    void bulletinMark()
    {
        open();
        ImageView* mark = screen->noticeMark();
        QVERIFY(!mark->isVisible());
        QVERIFY(!mark->image().isNull());
        // At the title's top right corner.
        auto* title = tile(BulletinTile)->findChild<QLabel*>();
        // The mark must start no more than 4 points left of the end of the title text and sit
        // above the title's vertical centre.
        QVERIFY(mark->x() > title->x() + title->fontMetrics().horizontalAdvance(title->text()) - 4);
        QVERIFY(mark->geometry().center().y() < title->geometry().center().y());

        // With a zero second argument, true shows the mark and false leaves it as it is; only the
        // bulletin tap hides it, at once and before settling.
        app->root()->onNoticeResult(nullptr, 0, true);
        QVERIFY(mark->isVisible());
        app->root()->onNoticeResult(nullptr, 0, false);
        QVERIFY(mark->isVisible());
        QTest::mouseClick(tile(BulletinTile), Qt::LeftButton);
        QVERIFY(
            ScreenProbe::analyticsCalls().contains(QStringLiteral("event\tPRAXO_ANALYTICS_FORMERMAIN_CLICK_BULLETIN")));
        QVERIFY(mark->isHidden());
        app->settle();
        QCOMPARE(app->top()->getMyViewPosition(), 17);
        back();
        app->root()->onNoticeResult(nullptr, 0, true);
        QVERIFY(mark->isVisible());
        // A failed check changes nothing.
        QTest::mouseClick(tile(BulletinTile), Qt::LeftButton);
        app->settle();
        back();
        // A nonzero second argument with true leaves the mark hidden after the tap above hid it.
        app->root()->onNoticeResult(nullptr, 1, true);
        QVERIFY(mark->isHidden());
    }

    // The summary of all lines fills the screen's summary text, which is not on screen.
    void summaryChangesNothingVisible()
    {
        open();
        const QImage before = app->window()->grab().toImage();
        SummaryInfo all;
        all.activeNum = 12;
        all.allAccessNum = 345;
        // activeNum 12 and allAccessNum 345 fill the two lines of the text; the identical window
        // grab shows that the label is not drawn.
        app->root()->onSummaryTrackResult(all);
        QCOMPARE(screen->getSummaryLabel()->text(), QStringLiteral("共有12用户使用Velto\n10分钟内我们处理了345次请求"));
        QCOMPARE(app->window()->grab().toImage(), before);
        SummaryInfo oneLine;
        oneLine.activeNum = 1;
        oneLine.allAccessNum = 2;
        oneLine.isBusAccess = true;
        // A result with isBusAccess set leaves the earlier text unchanged.
        app->root()->onSummaryTrackResult(oneLine);
        QCOMPARE(screen->getSummaryLabel()->text(), QStringLiteral("共有12用户使用Velto\n10分钟内我们处理了345次请求"));
    }

    // A shake plays the sound and opens the nearby stations; it reaches the screen again when the
    // rider comes back to it, and not while another screen covers it.
    void shakeOpensNearby()
    {
        open();
        SystemSound* sound = FormerMainViewController::shakeSound();
        QVERIFY(sound);
        const int plays = sound->playCount();
        // The first shake is handled: it plays the sound once, logs the nearby event once and
        // pushes the nearby list.
        QVERIFY(ShakeShortcut::shake(app->window()));
        app->settle();
        QVERIFY(qobject_cast<NearbyListViewController*>(app->top()));
        QCOMPARE(sound->playCount(), plays + 1);
        QCOMPARE(
            ScreenProbe::analyticsCalls().filter(QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_NEARBY")).size(), 1);

        // While the nearby list covers this screen the shake is not handled and the sound count
        // stays the same.
        QVERIFY(!ShakeShortcut::shake(app->window()));
        app->settle();
        QCOMPARE(sound->playCount(), plays + 1);

        back();
        QCOMPARE(app->top(), screen);
        // The key stands in for the shake.
        app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app->window()));
        QTest::keyClick(app->window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        app->settle();
        QVERIFY(qobject_cast<NearbyListViewController*>(app->top()));
        QCOMPARE(sound->playCount(), plays + 2);
    }

    void otherMotionsDoNothing()
    {
        open();
        const int plays = FormerMainViewController::shakeSound()->playCount();
        // A motion with no subtype plays no sound and pushes no screen.
        screen->motionEnded(KitViewController::EventSubtypeNone);
        app->settle();
        QCOMPARE(app->top(), screen);
        QCOMPARE(FormerMainViewController::shakeSound()->playCount(), plays);
    }
};

QTEST_MAIN(TestFormerMainViewController)
#include "tst_formermainviewcontroller.moc"
