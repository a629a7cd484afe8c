/*
 * Tests the bulletin list screen against a LoopbackHttpServer. init starts a fresh harness and a
 * server whose replier serves the list at /bus/notice?, pages under /page/ that never answer in
 * time, and 404 for anything else; busDataBase is pointed at the server through the config. Each
 * test opens the screen, waits until notices() holds a value, and then inspects cells by section-1
 * row and tag. Tapping a row opens the detail screen, and the test checks which id GonggaoHelper
 * stored as read. The member answer replaces the default two-bulletin list for the tests that set
 * it.
 */
#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "platform/kit/ActivityIndicatorView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/NavigationItem.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/TableViewCell.h"
#include "platform/kit/UserDefaults.h"
#include "screens/account/BulletinDetailViewController.h"
#include "screens/account/BulletinViewController.h"
#include "store/GonggaoHelper.h"

#include <QFileInfo>
#include <QLabel>
#include <QtTest>

namespace {
QByteArray bulletins(const QString& base)
{
    // %1 becomes the server's base URL, so page and picture links point back at the test server.
    // The first row has no image and markup in its title; the second row is older and has a
    // picture.
    return QStringLiteral("{\"status\":200,\"timeStamp\":1700000000000,\"rows\":["
                          "{\"id\":\"n1\",\"title\":\"<b>线路调整</b>\",\"url\":\"%1page/1\",\"summary\":\"113路改道\","
                          "\"pubTime\":1700000000000,\"image\":\"\"},"
                          "{\"id\":\"n2\",\"title\":\"春节运营\",\"url\":\"%1page/2\",\"summary\":\"延长运营\","
                          "\"pubTime\":1690000000000,\"image\":\"%1img/2.png\"}]}")
        .arg(base)
        .toUtf8();
}

// A list of n bulletins "公告 0" ... whose rows follow the given ones.
QByteArray bulletinList(const QStringList& firstRows, int n)
{
    // The given rows come first. For example, bulletinList({a}, 2) gives rows a, b0 "公告 0" and b1
    // "公告 1"; the generated rows have no url.
    QStringList rows = firstRows;
    for (int i = 0; i < n; ++i)
        rows << QStringLiteral("{\"id\":\"b%1\",\"title\":\"公告 %1\",\"summary\":\"摘要\",\"pubTime\":1700000000000}")
                    .arg(i);
    return QStringLiteral("{\"status\":200,\"rows\":[%1]}").arg(rows.join(QLatin1Char(','))).toUtf8();
}
} // namespace

class TestBulletinViewController : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RootHarness> app;
    std::unique_ptr<LoopbackHttpServer> server;
    FixedReachability online { 1 };
    // Set by open() to the screen on top; the harness holds it.
    BulletinViewController* screen = nullptr;
    QByteArray answer; // the bulletin list served, when set

    void open()
    {
        app->root()->showPage(app->top(), new BulletinViewController);
        app->settle();
        screen = qobject_cast<BulletinViewController*>(app->top());
        QVERIFY(screen);
    }
    // Counts list requests only, so tests can tell whether the screen asked for the list again.
    int noticeRequests() const
    {
        int n = 0;
        for (const auto& request : server->requests)
            if (request.target.startsWith("/bus/notice?"))
                ++n;
        return n;
    }
    QLabel* titleOf(int row) const
    {
        // Tag 1000 is the title label of the cell at section 1, the given row.
        return qobject_cast<QLabel*>(
            TableViewCell::viewWithTag(screen->tableView()->cellForRowAtIndexPath({ 1, row }), 1000));
    }
    // The colour the label's style gives its text.
    QColor colorOf(QLabel* label) const
    {
        const QString style = label->styleSheet();
        const qsizetype at = style.indexOf(QLatin1String("color: "));
        // Takes the seven characters after "color: ". For example, "color: #458B00;" gives
        // #458B00. A style without that text gives an invalid QColor.
        return at < 0 ? QColor() : QColor(style.mid(at + 7, 7));
    }

private Q_SLOTS:
    void init()
    {
        Reachability::setShared(&online);
        app = std::make_unique<RootHarness>();
        server = std::make_unique<LoopbackHttpServer>();
        // The replier reads answer when each request arrives, so a test sets answer before calling
        // open().
        server->setReplier([this](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Reply reply;
            if (request.target.startsWith("/bus/notice?")) {
                reply.body = answer.isEmpty() ? bulletins(server->baseUrl()) : answer;
            } else if (request.target.startsWith("/page/")) {
                // A page whose answer never comes: its load never ends.
                reply.contentType = "text/html; charset=utf-8";
                reply.body = "<html><head><title>bulletin</title></head></html>";
                // A delay of 600000 ms keeps the bulletin page loading for the rest of the test.
                reply.delayMs = 600000;
            } else
                reply.status = 404;
            return reply;
        });
        // The config is written after the server starts, because its base URL with the port is
        // known only then.
        app->home.writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\n");
    }
    void cleanup()
    {
        app.reset();
        server.reset();
        answer.clear();
        Reachability::setShared(nullptr);
    }

    void listsTheBulletins()
    {
        open();
        QTRY_VERIFY(screen->notices().has_value());
        QCOMPARE(server->requests.first().target, QByteArray("/bus/notice?type=-1"));
        // Three sections, with the bulletins in section 1.
        QCOMPARE(screen->tableView()->numberOfSections(), 3);
        QCOMPARE(screen->tableView()->numberOfRowsInSection(1), 2);
        // Markup in a title is shown as it is.
        QCOMPARE(titleOf(0)->text(), QStringLiteral("<b>线路调整</b>"));
        // Plain text format shows the <b> tags literally instead of rendering them.
        QCOMPARE(titleOf(0)->textFormat(), Qt::PlainText);
        QCOMPARE(ScreenProbe::rowLabelText(screen->tableView(), 0, 2000), QStringLiteral("113路改道"));
        // An unread title is green; test tappedBulletinIsReadWithoutAskingAgain checks that a read
        // one turns grey.
        QCOMPARE(colorOf(titleOf(0)), QColor(0x45, 0x8B, 0x00));
        // The date keeps its right edge 15 points in.
        auto* date = qobject_cast<QLabel*>(
            TableViewCell::viewWithTag(screen->tableView()->cellForRowAtIndexPath({ 1, 0 }), 3000));
        // right() is the last pixel inside the label, hence the +1. In the 320-wide window the
        // edge sits at 305.
        QCOMPARE(date->geometry().right() + 1, 320 - 15);
        // No picture: the bulletin icon.
        auto* icon = qobject_cast<ImageView*>(
            TableViewCell::viewWithTag(screen->tableView()->cellForRowAtIndexPath({ 1, 0 }), 6000));
        // Bulletin n1 has an empty image, so the cell falls back to the bundled icon.
        QCOMPARE(
            icon->image().toPixmap().toImage(), KitImage::named(QStringLiteral("icon_bulletin")).toPixmap().toImage());
    }

    void tappedBulletinIsReadWithoutAskingAgain()
    {
        open();
        QTRY_VERIFY(screen->notices().has_value());
        ScreenProbe::tapRow(screen->tableView(), { 1, 1 });
        app->settle();
        auto* page = qobject_cast<BulletinDetailViewController*>(app->top());
        QVERIFY(page);
        QCOMPARE(page->bulletinUrl(), server->baseUrl() + QStringLiteral("page/2"));
        QCOMPARE(page->getBackTitle(), QStringLiteral("春节运营"));
        // Opening bulletin n2 stores its id as read.
        QCOMPARE(GonggaoHelper().selectGonggaoId(), QStringList { QStringLiteral("n2") });

        app->root()->goBack();
        app->settle();
        QCOMPARE(app->top(), screen);
        QCOMPARE(colorOf(titleOf(1)), QColor(0x99, 0x99, 0x99));
        QCOMPARE(colorOf(titleOf(0)), QColor(0x45, 0x8B, 0x00));
        // Coming back to the same screen recolours the rows but does not fetch the list again.
        QCOMPARE(noticeRequests(), 1);

        // A new list screen asks once more.
        app->root()->goBack();
        app->settle();
        open();
        // A newly opened list screen always makes its own request.
        QTRY_COMPARE(noticeRequests(), 2);
    }

    // A bulletin page that never finishes loading: its busy indicator shows, and the title bar's
    // back, Escape and Alt+Left still go back to the list.
    void backWhileThePageLoads_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("title bar back") << QStringLiteral("back button");
        QTest::newRow("Escape") << QStringLiteral("Escape");
        QTest::newRow("Alt+Left") << QStringLiteral("Alt+Left");
    }
    void backWhileThePageLoads()
    {
        QFETCH(QString, input);
        open();
        // Both the click and the keys are sent to the window's handle, so the window has to be
        // exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        QTRY_VERIFY(screen->notices().has_value());
        ScreenProbe::tapRow(screen->tableView(), { 1, 0 });
        app->settle();
        auto* page = qobject_cast<BulletinDetailViewController*>(app->top());
        QVERIFY(page);
        QVERIFY(page->webView());
        // The test waits for the busy indicator and for the page request to reach the server, so
        // the back action happens while the load is still open.
        QTRY_VERIFY_WITH_TIMEOUT(page->busyIndicator() && page->busyIndicator()->isAnimating(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(server->requests.begin(), server->requests.end(),
                                     [](const auto& request) { return request.target == "/page/1"; }),
            60000);
        if (input == QLatin1String("back button")) {
            auto* back = qobject_cast<KitButton*>(page->navigationItem()->leftBarButtonView());
            QVERIFY(back);
            // Where the rider taps: whatever lies over the button there takes the tap.
            QTest::mouseClick(app->window()->windowHandle(), Qt::LeftButton, {},
                back->mapTo(app->window(), back->rect().center()));
        } else {
            const bool escape = input == QLatin1String("Escape");
            QTest::keyClick(app->window()->windowHandle(), escape ? Qt::Key_Escape : Qt::Key_Left,
                escape ? Qt::NoModifier : Qt::AltModifier);
        }
        app->settle();
        QCOMPARE(app->top(), screen);
    }

    // A server's texts show without direction overrides, its times that are no sane number show no
    // date, and an id of 1.8 MB is not stored when its bulletin is opened.
    void hostileBulletins()
    {
        // The three rows carry a right-to-left override, directional isolates around a title, and
        // an id of 1,800,000 characters. Their pubTime values are 1e308, the string "x", and a
        // normal time.
        answer = bulletinList(
            { QStringLiteral("{\"id\":\"n1\",\"title\":\"\u202Egnp.exe\",\"pubTime\":1e308}"),
                QStringLiteral("{\"id\":\"n2\",\"title\":\"\u2067春节\u2069\",\"pubTime\":\"x\"}"),
                QStringLiteral(
                    "{\"id\":\"%1\",\"title\":\"长\",\"url\":\"http://127.0.0.1:9/\",\"pubTime\":1700000000000}")
                    .arg(QString(1800000, QLatin1Char('7'))) },
            0);
        open();
        QTRY_VERIFY(screen->notices().has_value());
        QCOMPARE(titleOf(0)->text(), QStringLiteral("gnp.exe"));
        QCOMPARE(titleOf(1)->text(), QStringLiteral("春节"));
        for (int row : { 0, 1 })
            QCOMPARE(ScreenProbe::rowLabelText(screen->tableView(), row, 3000), QString());
        QVERIFY(!ScreenProbe::rowLabelText(screen->tableView(), 2, 3000).isEmpty());

        ScreenProbe::tapRow(screen->tableView(), { 1, 2 });
        app->settle();
        QVERIFY(qobject_cast<BulletinDetailViewController*>(app->top()));
        // The oversized id is not stored, and the database file stays under 64 KiB.
        QCOMPARE(GonggaoHelper().selectGonggaoId(), QStringList());
        QVERIFY(QFileInfo(GonggaoHelper::databasePath()).size() < 64 * 1024);
    }

    // 12,000 bulletins: cells for the rows in view only, and scrolling to the end shows the last.
    void longListBuildsTheRowsInView()
    {
        answer = bulletinList({}, 12000);
        open();
        QTRY_VERIFY(screen->notices().has_value());
        TableView* table = screen->tableView();
        QCOMPARE(table->numberOfRowsInSection(1), 12000);
        // Rows are taken as 55 points tall. If the height were 480, the bound would be 960 / 55 +
        // 2, which is 19 cells.
        QVERIFY2(table->visibleCells().size() <= 2 * table->height() / 55 + 2,
            qPrintable(QString::number(table->visibleCells().size())));
        // Scrolling to the bottom builds the cell for row 11999 and drops the cell for row 0.
        table->setContentOffset(QPointF(0, table->contentHeight() - table->height()));
        QCOMPARE(titleOf(11999)->text(), QStringLiteral("公告 11999"));
        QVERIFY(!table->cellForRowAtIndexPath({ 1, 0 }));
        ScreenProbe::tapRow(table, { 1, 11998 });
        app->settle();
        QVERIFY(qobject_cast<BulletinDetailViewController*>(app->top()));
        // Row 11998 holds id b11998, so the read mark goes to the row that was tapped.
        QCOMPARE(GonggaoHelper().selectGonggaoId(), QStringList { QStringLiteral("b11998") });
    }

    void offlineAsksLater()
    {
        FixedReachability offline(0);
        Reachability::setShared(&offline);
        open();
        QTest::qWait(100);
        // While offline the screen sends no request and leaves isSearchDone false.
        QCOMPARE(noticeRequests(), 0);
        QVERIFY(!screen->isSearchDone());
        Reachability::setShared(&online);
        // viewDidAppear is called by hand once the shared reachability is online again, and that
        // is what makes the screen ask for the list.
        screen->viewDidAppear(false);
        QTRY_COMPARE(noticeRequests(), 1);
    }
};

QTEST_MAIN(TestBulletinViewController)
#include "tst_bulletinviewcontroller.moc"
