/*
 * Drives the bus home screen end to end against a loopback business server. Each test starts the
 * app through RootHarness with an ini that points both server bases at BusinessServer. It then
 * clicks entries, feeds replies or calls MainViewController handlers directly, and checks labels,
 * geometry, opened pages, stored user defaults and the calls the server recorded. BusinessServer
 * decrypts every business request and encrypts every canned answer with one shared key, so tests
 * set replies as plain JSON before start() and read calls back by function name. init installs a
 * fixed Reachability and a fresh server; cleanup tears the app down before the server it talks to.
 */
#include "DevServer.h"
#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "data/SummaryInfo.h"
#include "net/BusinessEnvelope.h"
#include "net/MainViewProvider.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/ShakeShortcut.h"
#include "platform/kit/SystemSound.h"
#include "platform/kit/UserDefaults.h"
#include "platform/share/ShareSheet.h"
#include "screens/bus/FavoriteViewController.h"
#include "screens/bus/MainViewController.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/NearbyListViewController.h"
#include "screens/bus/SearchViewController.h"
#include "store/FmdbHelper.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTextDocument>
#include <QUrlQuery>
#include <QtTest>

namespace {
// Requests are decrypted and replies encrypted with this key, so the app's business client has to
// use the same one for any test to see its canned answers.
const QString kKey = QStringLiteral("kpt-transfer-routine");

// A business server on loopback: answers each function with the reply set for it and records the
// calls with their parameters.
class BusinessServer {
public:
    // One recorded business request: the function name taken from the path, and its parameters
    // after decryption and JSON parsing.
    struct Call {
        QString function;
        QVariantMap params;
    };
    // The replier splits traffic by path. Paths without "Interface4Client/" are bus-data requests,
    // answered from busData by exact path, with a status 500 body when none is set. Every other
    // path is a business call.
    BusinessServer()
    {
        server.setReplier([this](const LoopbackHttpServer::Request& request) {
            // Only the path counts, because the query string is dropped, so busData keys are bare
            // paths.
            const QString path = QUrl(QString::fromLatin1(request.target)).path();
            LoopbackHttpServer::Reply reply;
            if (!path.contains(QLatin1String("Interface4Client/"))) {
                reply.body = busData.value(path, "{\"status\":500}");
                return reply;
            }
            // The last segment is cut at its first dot, e.g. "a/Interface4Client/getCurWeather.do"
            // gives "getCurWeather.do", then "getCurWeather".
            const QString function = path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
            // The body is JSON whose interParams string holds the encrypted parameters; a body
            // that does not parse yields an empty string here.
            const QString cipher
                = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("interParams")).toString();
            // Every business call is recorded before it is answered, including calls with no reply
            // set, so tests can assert what was sent as well as what was not.
            calls.append({ function,
                BusinessEnvelope::dictionaryWithJsonString(BusinessEnvelope::decryptUseDES(cipher, kKey)).toMap() });
            // Functions without a configured reply get result 0 with a message, as in the "no
            // retData" weather row, where the screen keeps its built-in texts.
            const QByteArray answer = replies.value(function, "{\"result\":0,\"rltMsg\":\"无\"}");
            // The answer goes back encrypted with the same key, wrapped in an interResult field.
            reply.body = "{\"interResult\":\""
                + BusinessEnvelope::encryptUseDES(QString::fromUtf8(answer), kKey).toLatin1() + "\"}";
            return reply;
        });
    }
    // Config text that aims busDataBase and businessBase at this one server; start() appends any
    // extra sections after it.
    QByteArray ini() const
    {
        return "[servers]\nbusDataBase=" + server.baseUrl().toUtf8() + "\nbusinessBase=" + server.baseUrl().toUtf8()
            + "\n";
    }
    // Names of all recorded calls in arrival order, repeats kept; used to assert that a call did
    // or did not happen.
    QStringList functions() const
    {
        QStringList names;
        for (const Call& call : calls)
            names.append(call.function);
        return names;
    }
    // Returns the first recorded call of that function, or nullopt; later repeats are not looked
    // at.
    std::optional<Call> call(const QString& function) const
    {
        for (const Call& c : calls)
            if (c.function == function)
                return c;
        return std::nullopt;
    }
    LoopbackHttpServer server;
    // Plain JSON answers keyed by business function name. Calls made at launch need them set
    // before start() or relaunch(); changing them between launches changes only what the next
    // launch sees.
    QHash<QString, QByteArray> replies;
    // Bus-data answers keyed by request path.
    QHash<QString, QByteArray> busData;
    QList<Call> calls;
};

// Carousel answer with four entries: three with ids, one of them a string, and one without an id.
// carouselPagesAndTaps expects the idless entry to be dropped and the string id kept as a string.
const QByteArray threeAds
    = "{\"result\":1,\"rltMsg\":\"ok\",\"retData\":{\"summaryList\":["
      "{\"picPath\":\"img_header1.jpg\",\"id\":11},{\"picPath\":\"img_header1.jpg\",\"id\":\"12\"},"
      "{\"picPath\":\"img_header1.jpg\",\"id\":13},{\"picPath\":\"lost id\"}]}}";
// Takes the "mailto:" addresses that QDesktopServices would hand the mail program.
class MailProgram : public QObject {
    Q_OBJECT
public:
    // Routes mailto URLs to open() for as long as the object lives; the destructor unregisters the
    // handler, so later tests are not affected.
    MailProgram() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open"); }
    ~MailProgram() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};
} // namespace

// Each test gets a fresh business server in init; start() or relaunch() then sets home, which the
// helpers below use.
class TestMainViewController : public QObject {
    Q_OBJECT
private:
    // Installed as the shared Reachability in init for every test and cleared in cleanup, so it
    // has to outlive the app.
    FixedReachability online { 1 };
    std::unique_ptr<BusinessServer> business;
    std::unique_ptr<RootHarness> app;
    // Set by start() and relaunch(); not owned, because the screen belongs to the app.
    MainViewController* home = nullptr;

    // Launches as a second launch with the server's ini plus extraIni, and fails the test unless
    // the home screen ends up on top.
    void start(const QByteArray& extraIni = QByteArray())
    {
        app = std::make_unique<RootHarness>(RootHarness::SecondLaunch, business->ini() + extraIni);
        home = qobject_cast<MainViewController*>(app->top());
        QVERIFY(home);
    }
    // Restarts within the same harness, so stored user defaults and the server's replies carry
    // over into the new launch; home is fetched again from the new top.
    void relaunch()
    {
        app->relaunch();
        home = qobject_cast<MainViewController*>(app->top());
        QVERIFY(home);
    }
    // Clicks the home entry registered under the action name, then settles the harness so that
    // navigation and queued work finish before the assertions run.
    void click(const QString& action)
    {
        KitButton* button = home->entryButton(action);
        QVERIFY2(button, qPrintable(action));
        button->click();
        app->settle();
    }

private Q_SLOTS:
    void init()
    {
        Reachability::setShared(&online);
        business = std::make_unique<BusinessServer>();
    }
    // Alerts are dismissed while the app still exists. The app goes before the business server it
    // uses, and the shared Reachability is cleared last because it points at this object's member.
    void cleanup()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        app.reset();
        business.reset();
        Reachability::setShared(nullptr);
    }

    // Expected layout per screen size. At 320x568 the top area is 337 and a tile is (568 - 80 -
    // 337) / 2 = 75.5 high. At 375x667 the top scales by 603/504 to about 403.2, giving tiles (667
    // - 80 - 403.2) / 2 ≈ 91.9 high. Both rows fit a tile width of (width - 26) / 2.
    void sizing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("topHeight");
        QTest::addColumn<double>("activityWidth");
        QTest::addColumn<QSizeF>("tile");
        QTest::newRow("320 x 568") << 320 << 568 << 337.0 << 46.0 << QSizeF(147, 75.5);
        QTest::newRow("375 x 667") << 375 << 667 << 603.0 / 504 * 337 << 49.025
                                   << QSizeF(174.5, (667 - 80 - 603.0 / 504 * 337) / 2);
    }
    void sizing()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, topHeight);
        QFETCH(double, activityWidth);
        QFETCH(QSizeF, tile);
        // The screen size reaches the app through a [device] section appended to the server
        // config.
        start(QStringLiteral("[device]\nscreenWidth=%1\nscreenHeight=%2\n").arg(width).arg(height).toUtf8());
        QCOMPARE(home->getTopViewHeight(), topHeight);
        // Compared with a tolerance, since 49.025 has no exact binary value.
        QVERIFY(qAbs(home->getActivityButtonWidth() - activityWidth) < 1e-9);
        QCOMPARE(home->serviceTileSize(), tile);
        QVERIFY(home->gapUnit() > 1);
        // The ticker box ends two gaps above the top area's foot, the tiles inside the screen.
        const QRect box = home->tickerBox()->geometry();
        // bottom() is the last pixel row, so +1 gives the box's foot; two pixels of slack cover
        // rounding of the fractional top height.
        QVERIFY(qAbs(box.bottom() + 1 + 2 * home->gapUnit() - topHeight) <= 2);
        KitButton* lastTile = home->entryButton(QStringLiteral("nearbyServiceClick"));
        // The last tile must end inside the screen height; on failure the message prints both
        // values.
        QVERIFY2(lastTile->geometry().bottom() < home->getMyHeight(),
            qPrintable(QStringLiteral("%1 %2").arg(lastTile->geometry().bottom()).arg(home->getMyHeight())));
        QVERIFY(lastTile->geometry().top() > topHeight);
        // The bulletin entry's width is the activity width rounded to an integer, e.g. 49.025
        // becomes 49.
        QCOMPARE(home->entryButton(QStringLiteral("bulletinClick"))->width(), qRound(activityWidth));
    }

    // Summary and weather share the ticker box. One fills it while the other waits one box height
    // away, and each timer tick swaps them.
    void tickerAlternates()
    {
        start();
        QCOMPARE(home->tickerTimer()->interval(), 5000);
        QWidget* box = home->tickerBox();
        const int h = box->height();
        QCOMPARE(home->tickerSummaryLabel()->geometry(), QRect(0, 0, box->width(), h));
        QCOMPARE(home->weatherStrip()->geometry(), QRect(0, -h, box->width(), h));

        // dealTimer is called directly instead of waiting out the 5 s interval; QTRY waits for
        // tickerFlag to flip once the slide is done.
        home->dealTimer();
        QTRY_COMPARE(home->tickerFlag(), 1);
        QCOMPARE(home->weatherStrip()->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(home->tickerSummaryLabel()->geometry().topLeft(), QPoint(0, h));
        home->dealTimer();
        QTRY_COMPARE(home->tickerFlag(), 0);
        QCOMPARE(home->tickerSummaryLabel()->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(home->weatherStrip()->geometry().topLeft(), QPoint(0, h));
    }

    // The wind text is the force followed by the direction up to any parenthesis, e.g.
    // "东北风(夜间转北风)" gives "3级(东北风)". The weather line reads low°~high°.
    void weatherTexts_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("wind");
        QTest::addColumn<QString>("weather");
        QTest::addColumn<QString>("pm");
        QTest::newRow("weather") << QByteArray(
            "{\"result\":1,\"rltMsg\":\"ok\",\"retData\":{\"fengLi\":\"3级\",\"fengXiang\":\"东北风(夜间转北风)\","
            "\"highTemp\":\"15\",\"lowTemp\":\"-3\",\"weatherType\":\"晴\",\"pm25\":\"42\"}}")
                                 << QStringLiteral("3级(东北风)") << QStringLiteral("天气 晴 -3°~15°")
                                 << QStringLiteral("PM2.5 42");
        // Markup in server fields has to come out as literal text, and a numeric pm25 is accepted
        // just like a string.
        QTest::newRow("markup from the server is text")
            << QByteArray("{\"result\":1,\"rltMsg\":\"ok\",\"retData\":{\"fengLi\":\"<b>3级\",\"fengXiang\":\"北风\","
                          "\"highTemp\":\"1\",\"lowTemp\":\"0\",\"weatherType\":\"<img src=x>\",\"pm25\":9}}")
            << QStringLiteral("<b>3级(北风)") << QStringLiteral("天气 <img src=x> 0°~1°") << QStringLiteral("PM2.5 9");
        QTest::newRow("no retData")
            << QByteArray("{\"result\":0,\"rltMsg\":\"无\"}") << QStringLiteral("西北风(3~4级)")
            << QStringLiteral("天气 小到中雨 -8°~15°") << QStringLiteral("PM2.5 20");
    }
    void weatherTexts()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, wind);
        QFETCH(QString, weather);
        QFETCH(QString, pm);
        business->replies.insert(QStringLiteral("getCurWeather"), reply);
        start();
        // The labels show rich text: what a rider reads is the text without the tags.
        auto plain = [](QLabel* label) {
            // Parsing as HTML undoes the label's escaping: escaped markup reads back as the
            // literal tag text, while unescaped markup would vanish from the plain text.
            QTextDocument doc;
            doc.setHtml(label->text());
            return doc.toPlainText().trimmed();
        };
        QTRY_COMPARE(plain(home->windLabel()), wind);
        QCOMPARE(plain(home->weatherTextLabel()), weather);
        QCOMPARE(plain(home->pmLabel()), pm);
        QCOMPARE(home->windLabel()->x(), 10);
        QCOMPARE(home->pmLabel()->geometry().width(), 80);
    }

    // A summary flagged isBusAccess with activeNum 1 must leave the text set by the previous full
    // summary untouched.
    void summaryLeavesOneLineAnswersAside()
    {
        start();
        SummaryInfo all;
        all.activeNum = 120;
        all.allAccessNum = 3400;
        home->onSummaryReceive(all);
        QCOMPARE(home->tickerSummaryLabel()->text(), QStringLiteral("当前用户数120,10分钟内我们处理了3400次请求"));
        SummaryInfo line = all;
        line.isBusAccess = true;
        line.activeNum = 1;
        home->onSummaryReceive(line);
        QCOMPARE(home->tickerSummaryLabel()->text(), QStringLiteral("当前用户数120,10分钟内我们处理了3400次请求"));
    }

    void carouselPagesAndTaps()
    {
        business->replies.insert(QStringLiteral("getBusinessSummaryInfo"), threeAds);
        business->replies.insert(QStringLiteral("getBusinessSummaryInfoImageLink"),
            "{\"result\":1,\"rltMsg\":\"ok\",\"retData\":{\"linkUrl\":\"http://127.0.0.1:1/ad/13\"}}");
        start();
        // QTRY waits for the asynchronous carousel reply; the idless fourth entry is not counted.
        QTRY_COMPARE(home->carouselIds().size(), 3);
        // Ids keep their JSON types, so 12 stays a string.
        QCOMPARE(home->carouselIds(), (QVariantList { 11, QStringLiteral("12"), 13 }));
        QCOMPARE(home->adBanner()->pages().size(), 3);
        const auto ask = business->call(QStringLiteral("getBusinessSummaryInfo"));
        QVERIFY(ask);
        QCOMPARE(ask->params.value(QStringLiteral("moduleCode")).toString(), QStringLiteral("main_page"));

        // Tapping index 2 asks the server for the link of the third ad, id 13, and then opens that
        // link as a web page.
        home->EScrollerViewDidClicked(2);
        QTRY_COMPARE(home->lastWebPage().first, 49);
        QCOMPARE(home->lastWebPage().second, QStringLiteral("http://127.0.0.1:1/ad/13"));
        QCOMPARE(business->call(QStringLiteral("getBusinessSummaryInfoImageLink"))
                     ->params.value(QStringLiteral("id"))
                     .toInt(),
            13);
        QVERIFY(ScreenProbe::analyticsCalls().contains(QStringLiteral("event\tPRAXO_ANALYTICS_LUNBO_PIC2")));
    }

    // An empty list still leaves one page with a placeholder image. Tapping it must not ask for a
    // link; the 100 ms wait gives a stray request time to show up.
    void emptyCarouselShowsThePlaceholder()
    {
        business->replies.insert(QStringLiteral("getBusinessSummaryInfo"),
            "{\"result\":1,\"rltMsg\":\"ok\",\"retData\":{\"summaryList\":[]}}");
        start();
        QTRY_COMPARE(home->adBanner()->pages().size(), 1);
        QVERIFY(!home->adBanner()->pages().first()->image().isNull());
        home->EScrollerViewDidClicked(0);
        QTest::qWait(100);
        QVERIFY(!business->functions().contains(QStringLiteral("getBusinessSummaryInfoImageLink")));
    }

    // The dot shows while the fetched activity address is not the one stored under huodongUrl.
    // Opening the entry stores the address and hides the dot, so the next launch shows no dot for
    // the same address.
    void activityDotShowsOncePerAddress()
    {
        business->replies.insert(QStringLiteral("getBusinessSummaryLinkUrl"),
            "{\"result\":1,\"rltMsg\":\"ok\",\"retData\":{\"linkUrl\":[{\"linkUrl\":\"http://127.0.0.1:1/act/7\"}]}}");
        start();
        QTRY_COMPARE(home->activityUrl(), QStringLiteral("http://127.0.0.1:1/act/7"));
        QVERIFY(!home->activityDot()->isHidden());
        click(QStringLiteral("bulletinClick"));
        QVERIFY(home->activityDot()->isHidden());
        QCOMPARE(home->lastWebPage(), (std::pair<qint64, QString> { 36, QStringLiteral("http://127.0.0.1:1/act/7") }));
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("huodongUrl")),
            QStringLiteral("http://127.0.0.1:1/act/7"));

        // The next start knows the address: no dot.
        relaunch();
        QTRY_COMPARE(home->activityUrl(), QStringLiteral("http://127.0.0.1:1/act/7"));
        // The short wait lets a late dot update happen before the test checks that the dot stays
        // hidden.
        QTest::qWait(50);
        QVERIFY(home->activityDot()->isHidden());
    }

    // An activity address far longer than any page address is no address: the one the rider
    // opened before stays, for the entry and in the user defaults, and the dot does not show.
    void overlongActivityAddressIsNotKept()
    {
        const QString stored = QStringLiteral("http://127.0.0.1:1/act/7");
        business->replies.insert(QStringLiteral("getBusinessSummaryLinkUrl"),
            "{\"result\":1,\"rltMsg\":\"ok\",\"retData\":{\"linkUrl\":[{\"linkUrl\":\"" + stored.toUtf8() + "\"}]}}");
        start();
        QTRY_COMPARE(home->activityUrl(), stored);
        click(QStringLiteral("bulletinClick"));
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("huodongUrl")), stored);

        // A path of 300 KiB. The reply is swapped before relaunch, so only the second launch sees
        // it.
        const QByteArray address = "http://127.0.0.1:1/act/" + QByteArray(300 * 1024, 'a');
        business->replies.insert(QStringLiteral("getBusinessSummaryLinkUrl"),
            "{\"result\":1,\"rltMsg\":\"ok\",\"retData\":{\"linkUrl\":[{\"linkUrl\":\"" + address + "\"}]}}");
        relaunch();
        // The longer timeout allows for encrypting, sending and decrypting the oversized reply.
        QTRY_COMPARE_WITH_TIMEOUT(home->activityUrl(), stored, 15000);
        QVERIFY(home->activityDot()->isHidden());
        click(QStringLiteral("bulletinClick"));
        QCOMPARE(home->lastWebPage(), (std::pair<qint64, QString> { 36, stored }));
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("huodongUrl")), stored);
    }

    void businessEntriesNeedALogin_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("event");
        QTest::newRow("4G+") << QStringLiteral("my4GClick") << QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_MY4G");
        QTest::newRow("special offers") << QStringLiteral("saleClick")
                                        << QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_SALE");
    }
    // For each entry, a logged-out click and a click with an empty stored phone both log the
    // analytics event but open no page and make no login call. After a real login, each entry
    // opens its own page.
    void businessEntriesNeedALogin()
    {
        QFETCH(QString, action);
        QFETCH(QString, event);
        business->replies.insert(QStringLiteral("loginTeuhuijingxuan"),
            "{\"result\":1,\"rltMsg\":\"ok\",\"retData\":\"http://127.0.0.1:1/special?assPhone=13800000000\"}");
        start();
        // Logged out, and logged in with an empty phone number: nothing is sent or opened.
        for (bool emptyPhone : { false, true }) {
            if (emptyPhone)
                UserDefaults::standardUserDefaults().setObject(QString(""), QStringLiteral("userPhone"));
            click(action);
            QTest::qWait(100);
            QVERIFY(ScreenProbe::analyticsCalls().contains(QStringLiteral("event\t") + event));
            // A first value of 0 shows that no page has been opened since start.
            QCOMPARE(home->lastWebPage().first, 0);
            QVERIFY(!business->functions().contains(QStringLiteral("loginTeuhuijingxuan")));
        }

        ScreenProbe::logIn(QStringLiteral("13800000000"));
        click(action);
        // The 4G entry builds its address locally from businessBase and the phone, with no server
        // call. The offers entry asks loginTeuhuijingxuan for its address, so only that branch has
        // to wait.
        if (action == QLatin1String("my4GClick")) {
            QCOMPARE(home->lastWebPage().first, 32);
            QCOMPARE(home->lastWebPage().second,
                business->server.baseUrl()
                    + QStringLiteral(
                        "vltBusinessServer/project/foreground/invoicePrinting/introduction.do?assPhone=13800000000"));
        } else {
            QTRY_COMPARE(home->lastWebPage().first, 33);
            QCOMPARE(home->lastWebPage().second, QStringLiteral("http://127.0.0.1:1/special?assPhone=13800000000"));
            QCOMPARE(
                business->call(QStringLiteral("loginTeuhuijingxuan"))->params.value(QStringLiteral("phone")).toString(),
                QStringLiteral("13800000000"));
        }
    }

    // Each menu action, paired with the class name expected on top afterwards.
    void menuOpensTheBusScreens_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("screen");
        QTest::newRow("map") << QStringLiteral("myGotoClick") << QStringLiteral("MapViewController");
        QTest::newRow("nearby") << QStringLiteral("presentClick") << QStringLiteral("NearbyListViewController");
        QTest::newRow("search") << QStringLiteral("searchClick") << QStringLiteral("SearchViewController");
        QTest::newRow("favourites") << QStringLiteral("lineCollectionClick")
                                    << QStringLiteral("FavoriteViewController");
        QTest::newRow("bulletins") << QStringLiteral("changeClick") << QStringLiteral("BulletinViewController");
        QTest::newRow("former home") << QStringLiteral("presentBusClick") << QStringLiteral("FormerMainViewController");
    }
    void menuOpensTheBusScreens()
    {
        QFETCH(QString, action);
        QFETCH(QString, screen);
        start();
        click(action);
        // Compared by runtime class name.
        QCOMPARE(QString::fromLatin1(app->top()->metaObject()->className()), screen);
        // Every screen opened from these entries gets from-flag 1.
        QCOMPARE(app->top()->getFromFlag(), 1);
    }

    // Only motion 1 counts: motion 2 leaves home on top. A shake opens the nearby stations, logs
    // an event and plays the shared sound once.
    void shakeOpensTheNearbyStations()
    {
        start();
        home->motionEnded(2);
        QCOMPARE(app->top(), home);
        home->motionEnded(1);
        app->settle();
        QVERIFY(qobject_cast<NearbyListViewController*>(app->top()));
        QVERIFY(ScreenProbe::analyticsCalls().contains(QStringLiteral("event\tPRAXO_ANALYICS_MAIN_DAOZHAN")));
        QVERIFY(MainViewController::shakeSound());
        QCOMPARE(MainViewController::shakeSound()->playCount(), 1);
    }

    void ctrlShiftSIsTheShake()
    {
        start();
        // shake() sends the shortcut to the window and reports whether it was delivered; it must
        // reach the same handling as a motion.
        QVERIFY(ShakeShortcut::shake(app->window()));
        app->settle();
        QVERIFY(qobject_cast<NearbyListViewController*>(app->top()));
    }

    // The sheet offers five platforms in a fixed order; the SMS entry has no title, and a share
    // image is always set.
    void shareOffersFivePlatforms()
    {
        start();
        click(QStringLiteral("shareClick"));
        const auto& sheet = ShareSheet::shared().lastPresentation();
        QVERIFY(sheet);
        QCOMPARE(sheet->platforms, (QList<ShareSheet::Platform> { ShareSheet::WechatSession, ShareSheet::WechatTimeline,
                                       ShareSheet::QQ, ShareSheet::Qzone, ShareSheet::Sms }));
        QCOMPARE(sheet->titles.value(ShareSheet::QQ), QStringLiteral("下载Velto，轻轻松松做车霸"));
        QVERIFY(!sheet->titles.contains(ShareSheet::Sms));
        QVERIFY(!sheet->shareImage.isNull());
        QCOMPARE(ShareSheet::shared().supportedInterfaceOrientations(), 2);
    }

    // Each button of the sheet does what a desktop can: the social platforms and SMS put what they
    // would share (title, text, address) on the clipboard and say so; e-mail opens the mail program
    // with it.
    void sharePlatforms_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shared"); // the clipboard's text, or the mail's subject and body lines
        QTest::addColumn<QString>("toast");
        const QString title = QStringLiteral("下载Velto，轻轻松松做车霸");
        const QString text
            = QStringLiteral("Velto是Velto研发团队应用GSM、A-GPS结合大数据实时分析与预测技术，推出的基于智能手机的"
                             "在线公交实时到站预报软件。");
        const QString download = QStringLiteral("http://www.velto.example/download");
        const QString site = QStringLiteral("http://www.velto.example");
        // Joins the parts with newlines, the form in which both the clipboard text and the mail's
        // subject plus body are compared.
        const auto lines = [](const QStringList& parts) { return parts.join(QLatin1Char('\n')); };
        QTest::newRow("WeChat chat") << "微信好友" << lines({ title, text, download })
                                     << "分享内容已复制，请粘贴到微信好友";
        QTest::newRow("WeChat moments") << "微信朋友圈" << lines({ title, text, download })
                                        << "分享内容已复制，请粘贴到微信朋友圈";
        // Two platforms share the site address instead of the download link, and the SMS row drops
        // the title.
        QTest::newRow("QQ: the web site") << "QQ" << lines({ title, text, site }) << "分享内容已复制，请粘贴到QQ";
        QTest::newRow("Qzone") << "QQ空间" << lines({ title, text, site }) << "分享内容已复制，请粘贴到QQ空间";
        QTest::newRow("SMS: no title") << "短信" << lines({ text, download }) << "分享内容已复制，请粘贴到短信";
        // An empty toast marks the mail row: that button opens a mailto URL and leaves the
        // clipboard alone.
        QTest::newRow("e-mail") << "邮件" << lines({ title, text, download }) << "";
    }
    void sharePlatforms()
    {
        QFETCH(QString, button);
        QFETCH(QString, shared);
        QFETCH(QString, toast);
        // Created before start, so the mailto handler is already in place when the sheet fires.
        MailProgram mail;
        start();
        // Cleared first, so the mail row can assert that the clipboard stays empty.
        QGuiApplication::clipboard()->clear();
        click(QStringLiteral("shareClick"));
        // QPointer becomes null once the sheet widget is deleted; this is how the test checks that
        // the sheet closed.
        QPointer<QWidget> sheet = ShareSheet::shared().sheetView();
        QVERIFY(sheet);
        KitButton* platform = nullptr;
        // If several buttons share a title, the last one found wins.
        for (KitButton* candidate : sheet->findChildren<KitButton*>())
            if (candidate->title() == button)
                platform = candidate;
        QVERIFY2(platform, qPrintable(button));
        QTest::mouseClick(platform, Qt::LeftButton);
        app->settle();
        QVERIFY(!sheet);
        if (toast.isEmpty()) {
            QCOMPARE(mail.opened.size(), 1);
            const QUrlQuery query(mail.opened.first());
            // Subject and body are fully decoded and joined with a single newline to match the
            // row's lines.
            QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded) + QLatin1Char('\n')
                    + query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                shared);
            QCOMPARE(QGuiApplication::clipboard()->text(), QString());
            QVERIFY(ScreenProbe::toastTexts(app->window()).isEmpty());
        } else {
            QVERIFY(mail.opened.isEmpty());
            QCOMPARE(QGuiApplication::clipboard()->text(), shared);
            QCOMPARE(ScreenProbe::toastTexts(app->window()), QStringList { toast });
        }
    }

    // The sheet holds the keys while it shows; Escape closes it as its cancel button does.
    void escapeClosesTheShareSheet()
    {
        start();
        // Key clicks go to the window handle, so the window must be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        click(QStringLiteral("shareClick"));
        QPointer<QWidget> sheet = ShareSheet::shared().sheetView();
        QVERIFY(sheet);
        // Return must leave the sheet open; only Escape closes it.
        QTest::keyClick(app->window()->windowHandle(), Qt::Key_Return);
        QVERIFY(sheet);
        QTest::keyClick(app->window()->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet);
        QCOMPARE(app->top(), home);
        QVERIFY(ScreenProbe::toastTexts(app->window()).isEmpty());
    }

    void loginImageFollowsTheLogin()
    {
        start();
        // The image has to exist, or the pixel check below would compare two blank images.
        const QSize mine = KitImage::named(QStringLiteral("btn_mine")).size();
        QVERIFY(!mine.isEmpty());
        auto loginPixel
            = [this]() { return home->leftNaviButton()->backgroundImage().toPixmap().toImage().pixelColor(15, 20); };
        const QColor loggedOut = loginPixel();
        ScreenProbe::logIn(QStringLiteral("13800000000"));
        // viewWillAppear refreshes the button and is called directly instead of navigating away
        // and back.
        home->viewWillAppear(false);
        QVERIFY(loginPixel() != loggedOut);
    }

    // Three stored accounts with different times. The logged-in one is not the newest (time 200
    // against 300), which shows that auto-login follows the current login rather than the latest
    // stored account.
    void automaticLoginUsesTheLoggedInAccount()
    {
        start();
        FmdbHelper accounts;
        accounts.creatPersonTable();
        for (auto [phone, time] : { std::pair { "13800000001", "100" }, std::pair { "13800000002", "300" },
                 std::pair { "13800000003", "200" } }) {
            QVERIFY(accounts.insert({ { QStringLiteral("phonenum"), QString::fromLatin1(phone) },
                { QStringLiteral("password"), QStringLiteral("E1DB6F0379E148A24BE84916D1457BD0") },
                { QStringLiteral("time"), QString::fromLatin1(time) } }));
        }
        ScreenProbe::logIn(QStringLiteral("13800000003"));
        // Stores the choice "选中" under "自动登录"; noAutomaticLoginWithoutTheChoice stores "未选中" and
        // expects no login.
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("选中"), QStringLiteral("自动登录"));
        UserDefaults::standardUserDefaults().synchronize();
        // The server refuses with result 0, and its message is what the alert must show.
        business->replies.insert(QStringLiteral("automaticLogin"), "{\"result\":0,\"rltMsg\":\"密码错误\"}");
        business->replies.insert(QStringLiteral("getBusinessSummaryInfo"), threeAds);
        // The next start: "自动登录" kept the login through the end of the process.
        app->app().applicationWillTerminate();
        relaunch();
        QTRY_VERIFY(business->call(QStringLiteral("automaticLogin")).has_value());
        const auto login = *business->call(QStringLiteral("automaticLogin"));
        QCOMPARE(login.params.value(QStringLiteral("phone")).toString(), QStringLiteral("13800000003"));
        QCOMPARE(
            login.params.value(QStringLiteral("pwd")).toString(), QStringLiteral("E1DB6F0379E148A24BE84916D1457BD0"));
        // The imei is only checked for being present; its value is not fixed by the test.
        QVERIFY(!login.params.value(QStringLiteral("imei")).toString().isEmpty());
        // The refusal logs the rider out and tells why; the carousel's answer on the same client is whole.
        QTRY_COMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().first()->title(), QStringLiteral("提示"));
        QCOMPARE(AlertView::visibleAlerts().first()->message(), QStringLiteral("密码错误"));
        QCOMPARE(AlertView::visibleAlerts().first()->buttonTitleAtIndex(0), QStringLiteral("确定"));
        QVERIFY(!UserDefaults::standardUserDefaults().contains(QStringLiteral("userPhone")));
        QVERIFY(!UserDefaults::standardUserDefaults().contains(QStringLiteral("key_current_user_name")));
        QTRY_COMPARE(home->carouselIds().size(), 3);
    }

    // With "未选中" the next launch sends no automaticLogin. Seeing the carousel request proves that
    // launch traffic has begun, and 200 ms more gives a login call time to arrive.
    void noAutomaticLoginWithoutTheChoice()
    {
        start();
        FmdbHelper accounts;
        accounts.creatPersonTable();
        QVERIFY(accounts.insert({ { QStringLiteral("phonenum"), QStringLiteral("13800000003") },
            { QStringLiteral("password"), QStringLiteral("E1DB6F0379E148A24BE84916D1457BD0") },
            { QStringLiteral("time"), QStringLiteral("5") } }));
        ScreenProbe::logIn(QStringLiteral("13800000003"));
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("未选中"), QStringLiteral("自动登录"));
        app->app().applicationWillTerminate();
        // Calls from the first launch are cleared, so only the relaunch's traffic counts.
        business->calls.clear();
        relaunch();
        QTRY_VERIFY(business->functions().contains(QStringLiteral("getBusinessSummaryInfo")));
        QTest::qWait(200);
        QVERIFY(!business->functions().contains(QStringLiteral("automaticLogin")));
    }

    void bulletinDotFromTheStoredTimeStamp_data()
    {
        QTest::addColumn<bool>("storedLatest");
        QTest::newRow("latest stored: t,t") << true;
        QTest::newRow("none stored: 0,0") << false;
    }
    // Runs against the development server instead of the loopback one. The dot stays hidden when
    // key_last_notice_time holds the newest notice time stamp, and shows when nothing is stored
    // until the bulletin entry is clicked.
    void bulletinDotFromTheStoredTimeStamp()
    {
        QFETCH(bool, storedLatest);
        DevServer devserver;
        QVERIFY(devserver.isRunning());
        // The type=-1 notice query supplies the newest time stamp that the stored value is
        // compared with.
        const qint64 latest = QJsonDocument::fromJson(devserver.get(QStringLiteral("bus/notice?type=-1")))
                                  .object()
                                  .value(QStringLiteral("timeStamp"))
                                  .toVariant()
                                  .toLongLong();
        QVERIFY(latest > 0);
        const QByteArray ini = "[servers]\nbusDataBase=" + devserver.baseUrl().toUtf8() + "\nbusinessBase="
            + devserver.baseUrl().toUtf8() + "\n";
        // Built directly, because start() would use the business server's ini.
        app = std::make_unique<RootHarness>(RootHarness::SecondLaunch, ini);
        if (storedLatest) {
            // Value first, key second; synchronized so the relaunch reads it.
            UserDefaults::standardUserDefaults().setInteger(latest, QStringLiteral("key_last_notice_time"));
            UserDefaults::standardUserDefaults().synchronize();
        }
        relaunch();
        if (storedLatest) {
            // A dot that stays hidden sends no signal to wait on, so a fixed 1.5 s wait gives the
            // notice fetch time to finish.
            QTest::qWait(1500);
            QVERIFY(home->bulletinDot()->isHidden());
        } else {
            QTRY_VERIFY(!home->bulletinDot()->isHidden());
            click(QStringLiteral("changeClick"));
            QVERIFY(home->bulletinDot()->isHidden());
            QVERIFY(
                ScreenProbe::analyticsCalls().contains(QStringLiteral("event\tPRAXO_ANALYTICS_MAIN_CLICK_BULLETIN")));
        }
    }
};

QTEST_MAIN(TestMainViewController)
#include "tst_mainviewcontroller.moc"
