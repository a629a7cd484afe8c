// The web page screen: its link table, the addresses it builds, and a rider's payment in the real
// web engine against velto-devserver: the business page loads, its payment link is caught, the
// simulated payment app answers, and the success or failure page shows.
#include "DevServer.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "TestHome.h"

#include "app/ViewController.h"
#include "platform/alipay/AlipaySDK.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/PaySheet.h"
#include "platform/kit/UserDefaults.h"
#include "pay/RSADataSigner.h"
#include "platform/web/WebNavigationRequest.h"
#include "platform/web/WebView.h"
#include "platform/wechat/WXApi.h"
#include "screens/account/KSTWebViewController.h"

#include "platform/kit/NotificationCenter.h"
#include "platform/kit/URLOpener.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {
using LinkAction = KSTWebViewController::LinkAction;

QString keyText()
{
    QFile file(QStringLiteral(VELTO_TEST_DATA "/pay/key1024.pem"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.startsWith("-----"))
            text += QString::fromLatin1(line);
    return text;
}
} // namespace

Q_DECLARE_METATYPE(KSTWebViewController::LinkAction)

namespace {
// Counts the times a widget is shown (the overlay comes and goes within one page load).
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* watched) { watched->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return QObject::eventFilter(watched, event);
    }
};
// The application with devserver as both servers, logged in, with the merchant keys given.
QByteArray payConfig(const QByteArray& base, bool withKeys)
{
    QByteArray ini = "[servers]\nbusDataBase=" + base + "\nbusinessBase=" + base + "\n";
    if (withKeys)
        ini += "[keys]\nalipayPrivateKey=" + keyText().toUtf8() + "\nweChatPayKey=k7q2m9x4t1b8n5p3w6z0c2h4d8f1g3j5\n";
    return ini;
}

// The desktop's URL opener with the application's scheme given to the running program, as the
// installed desktop entry does: what it receives is handed over as by `velto URL`.
class DesktopHandOver : public QObject {
    Q_OBJECT
public:
    explicit DesktopHandOver(const QString& scheme)
        : scheme(scheme)
    {
        QDesktopServices::setUrlHandler(scheme, this, "handOver");
    }
    ~DesktopHandOver() override { QDesktopServices::unsetUrlHandler(scheme); }
    QList<QUrl> handedOver;
public Q_SLOTS:
    void handOver(const QUrl& url)
    {
        handedOver << url;
        URLOpener::shared().openURL(url);
    }

private:
    QString scheme;
};

// Clicks the page view at pos once the page shows the colour #88ccff there (the engine takes the
// mouse once the page is drawn).
bool tapWhenShown(WebView* view, QPoint pos)
{
    // The engine's page view takes the mouse through its focus proxy.
    QWidget* input = nullptr;
    for (QWidget* child : view->findChildren<QWidget*>())
        if (child->focusProxy())
            input = child->focusProxy();
    const auto shown = [&]() { return view->grab().toImage().pixelColor(pos) == QColor(0x88, 0xcc, 0xff); };
    if (!input || !QTest::qWaitFor(shown, 60000))
        return false;
    QTest::mouseClick(input, Qt::LeftButton, {}, pos);
    return true;
}

// A page dialog shown now (a window of its own), or nullptr.
QDialog* shownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

KSTWebViewController* openPage(RootHarness& app, const QString& address)
{
    auto* screen = new KSTWebViewController;
    screen->setViewPosition(32);
    screen->setUrl(address);
    app.root()->showPage(app.top(), screen);
    app.settle();
    return screen;
}

// devserver's special offers page, once loaded; nullptr when it does not load.
KSTWebViewController* openSpecialPage(RootHarness& app, const DevServer& server)
{
    const QString page = QStringLiteral("vltBusinessServer/project/foreground/special/index.do?assPhone=13800000000");
    KSTWebViewController* screen = openPage(app, server.baseUrl() + page);
    WebView* view = screen->webView();
    const auto loaded = [view]() { return view->title() == QStringLiteral("特惠精选"); };
    return view && QTest::qWaitFor(loaded, 60000) ? screen : nullptr;
}
} // namespace

class TestKSTWebViewController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Which addresses become payments, which load (with the overlay or without), which are
    // refused; the business server is http://127.0.0.1:8080/. A payment starts only from the
    // business page's own main frame, not redirected from another host.
    void linkTable_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("page"); // the page shown when the link is followed
        QTest::addColumn<LinkAction>("action");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<QString>("initiator"); // empty: the application's own load
        QTest::addColumn<QStringList>("redirects"); // the addresses that redirected to it
        const QString b = QStringLiteral("http://127.0.0.1:8080/");
        const QString order = b
            + QStringLiteral(
                "vltBusinessServer/project/foreground/invoicePrinting/orderPayment.do?assPhone=1&productId=1");
        const QString wx = b + QStringLiteral("vltBusinessServer/weChatPay/weChatPay.do?prepay_id=wx1");
        const QString ali = b + QStringLiteral("vltBusinessServer/aliPay/aliPay.do?orderId=VLT1&payAmount=0.01");
        const QString own = QStringLiteral("http://127.0.0.1:8080"); // started by the business page
        QTest::newRow("WeChat Pay link on a business page")
            << wx << order << LinkAction::WeChatPay << true << own << QStringList();
        QTest::newRow("Alipay link on a business page")
            << ali << order << LinkAction::Alipay << true << own << QStringList();
        QTest::newRow("WeChat Pay link on an outside page")
            << wx << QStringLiteral("http://pay.example/") << LinkAction::Refuse << true << own << QStringList();
        QTest::newRow("Alipay link on the same host, other port")
            << ali << QStringLiteral("http://127.0.0.1:8081/x") << LinkAction::Refuse << true << own << QStringList();
        QTest::newRow("Alipay link on https of the host")
            << ali << QStringLiteral("https://127.0.0.1:8080/x") << LinkAction::Refuse << true << own << QStringList();
        QTest::newRow("payment address opened directly")
            << wx << QString() << LinkAction::Refuse << true << own << QStringList();
        QTest::newRow("order page, overlay") << order << QStringLiteral("http://pay.example/")
                                             << LinkAction::LoadWithOverlay << true << own << QStringList();
        QTest::newRow("other business page")
            << b + QStringLiteral("vltBusinessServer/project/foreground/special/index.do?assPhone=1") << order
            << LinkAction::Load << true << own << QStringList();
        QTest::newRow("payment path without its query mark")
            << b + QStringLiteral("vltBusinessServer/weChatPay/weChatPay.do") << order << LinkAction::Load << true
            << own << QStringList();
        QTest::newRow("payment path on another server")
            << QStringLiteral("http://pay.example/vltBusinessServer/weChatPay/weChatPay.do?prepay_id=1") << order
            << LinkAction::Load << true << own << QStringList();
        QTest::newRow("outside page") << QStringLiteral("http://mp.example/article") << order << LinkAction::Load
                                      << true << own << QStringList();
        QTest::newRow("Alipay link from a frame of a business page")
            << ali << order << LinkAction::Refuse << false << own << QStringList();
        QTest::newRow("WeChat Pay link set as the page's location by a frame of another origin")
            << wx << order << LinkAction::Refuse << true << QStringLiteral("http://localhost:8080") << QStringList();
        QTest::newRow("payment link from an opaque origin")
            << wx << order << LinkAction::Refuse << true << QStringLiteral("null") << QStringList();
        QTest::newRow("payment link redirected from another host")
            << ali << order << LinkAction::Refuse << true << own
            << QStringList { QStringLiteral("http://pay.example/go") };
        QTest::newRow("payment link redirected within the business server")
            << ali << order << LinkAction::Alipay << true << own
            << QStringList { b + QStringLiteral("vltBusinessServer/go.do") };
        QTest::newRow("payment link through another host and back")
            << ali << order << LinkAction::Refuse << true << own
            << QStringList { QStringLiteral("http://127.0.0.1:8081/go"),
                   b + QStringLiteral("vltBusinessServer/go.do") };
        QTest::newRow("payment link redirected in a frame")
            << ali << order << LinkAction::Refuse << false << QStringLiteral("null")
            << QStringList { QStringLiteral("null") };
        QTest::newRow("payment link loaded by the application")
            << wx << order << LinkAction::WeChatPay << true << QString() << QStringList();
        QTest::newRow("order page from a frame loads") << order << order << LinkAction::LoadWithOverlay << false
                                                       << QStringLiteral("http://localhost:8080") << QStringList();
    }

    void linkTable()
    {
        QFETCH(QString, address);
        QFETCH(QString, page);
        QFETCH(LinkAction, action);
        QFETCH(bool, mainFrame);
        QFETCH(QString, initiator);
        QFETCH(QStringList, redirects);
        TestHome home;
        home.writeConfig("[servers]\nbusinessBase=http://127.0.0.1:8080/\n");
        WebNavigationRequest request;
        request.url = QUrl(address);
        request.type = WebNavigationRequest::LinkClicked;
        request.isMainFrame = mainFrame;
        request.initiator = QUrl(initiator);
        for (const QString& hop : redirects)
            request.redirectChain << QUrl(hop);
        QString refusal;
        QCOMPARE(KSTWebViewController::linkAction(request, QUrl(page), &refusal), action);
        QCOMPARE(refusal.isEmpty(), action != LinkAction::Refuse);
    }

    void queryParsing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("payAmount");
        QTest::newRow("in order") << QStringLiteral("orderId=VLT1&payAmount=0.01") << QStringLiteral("VLT1")
                                  << QStringLiteral("0.01");
        QTest::newRow("reversed") << QStringLiteral("payAmount=5&orderId=A") << QStringLiteral("A")
                                  << QStringLiteral("5");
        QTest::newRow("later key wins") << QStringLiteral("orderId=A&orderId=B&payAmount=1") << QStringLiteral("B")
                                        << QStringLiteral("1");
        QTest::newRow("several = : the last part")
            << QStringLiteral("orderId=a=b&payAmount=1") << QStringLiteral("b") << QStringLiteral("1");
        QTest::newRow("piece without =") << QStringLiteral("orderId&payAmount=") << QStringLiteral("orderId")
                                         << QStringLiteral("");
    }

    void queryParsing()
    {
        QFETCH(QString, query);
        QFETCH(QString, orderId);
        QFETCH(QString, payAmount);
        const auto params = KSTWebViewController::zhifuchuanzhuanzidian(query);
        QCOMPARE(params.value(QStringLiteral("orderId")), orderId);
        QCOMPARE(params.value(QStringLiteral("payAmount")), payAmount);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("clean");
        QTest::newRow("line breaks removed")
            << QStringLiteral("http://h/a\r\n?b=1\n") << QStringLiteral("http://h/a?b=1");
        QTest::newRow("space and Chinese escaped") << QStringLiteral("http://h/a b?t=支付")
                                                   << QStringLiteral("http://h/a%20b?t=%E6%94%AF%E4%BB%98");
        QTest::newRow("separators and escapes stay") << QStringLiteral("http://h:80/p;x?a=1&b=%20#f")
                                                     << QStringLiteral("http://h:80/p;x?a=1&b=%20#f");
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, clean);
        QCOMPARE(KSTWebViewController::cleanAddress(address), clean);
    }

    void resultPages_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("page");
        const QString p = QStringLiteral("http://127.0.0.1:8080/vltBusinessServer/project/foreground/invoicePrinting/");
        QTest::newRow("paid") << QStringLiteral("支付成功") << QStringLiteral("13800000000")
                              << p + QStringLiteral("paymentSuccess.do?assPhone=13800000000");
        QTest::newRow("cancelled") << QStringLiteral("用户中途取消") << QStringLiteral("13800000000")
                                   << p
                + QStringLiteral("paymentFail.do?assPhone=13800000000&errorMessage=%E7%94%A8%E6%88%B7%E4%B8%AD%E9%80%"
                                 "94%E5%8F%96%E6%B6%88");
        QTest::newRow("pending is not success") << QStringLiteral("正在处理中") << QStringLiteral("1")
                                                << p
                + QStringLiteral(
                    "paymentFail.do?assPhone=1&errorMessage=%E6%AD%A3%E5%9C%A8%E5%A4%84%E7%90%86%E4%B8%AD");
        QTest::newRow("not logged in") << QStringLiteral("失败") << QStringLiteral("(null)")
                                       << p
                + QStringLiteral("paymentFail.do?assPhone=(null)&errorMessage=%E5%A4%B1%E8%B4%A5");
    }

    void resultPages()
    {
        QFETCH(QString, result);
        QFETCH(QString, phone);
        QFETCH(QString, page);
        TestHome home;
        home.writeConfig("[servers]\nbusinessBase=http://127.0.0.1:8080/\n");
        QCOMPARE(KSTWebViewController::resultPageAddress(result, phone), page);
    }

    // A rider on the 4G+ page picks a product, follows the order's payment link, pays (or not) in
    // the payment app, and sees the result page.
    void payOnADevserverPage_data()
    {
        QTest::addColumn<QString>("link"); // the order page's link id
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("title");
        QTest::newRow("WeChat Pay, paid") << QStringLiteral("wechat") << int(PaySheet::Paid)
                                          << QStringLiteral("支付成功") << QStringLiteral("支付成功");
        QTest::newRow("Alipay, cancelled") << QStringLiteral("alipay") << int(PaySheet::Cancelled)
                                           << QStringLiteral("用户中途取消") << QStringLiteral("支付失败");
    }

    void payOnADevserverPage()
    {
        QFETCH(QString, link);
        QFETCH(int, choice);
        QFETCH(QString, result);
        QFETCH(QString, title);
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        DevServer server;
        QVERIFY(server.isRunning());
        const QByteArray base = server.baseUrl().toUtf8();
        RootHarness app(RootHarness::SecondLaunch,
            "[servers]\nbusDataBase=" + base + "\nbusinessBase=" + base + "\n[keys]\nalipayPrivateKey="
                + keyText().toUtf8() + "\nweChatPayKey=k7q2m9x4t1b8n5p3w6z0c2h4d8f1g3j5\n");
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("13800000000"), QStringLiteral("userPhone"));

        auto* screen = new KSTWebViewController;
        screen->setViewPosition(32);
        screen->setUrl(server.baseUrl()
            + QStringLiteral(
                "vltBusinessServer/project/foreground/invoicePrinting/introduction.do?assPhone=13800000000\n"));
        app.root()->showPage(app.top(), screen);
        app.settle();
        QCOMPARE(app.top(), screen);
        WebView* view = screen->webView();
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("我的4G+"), 60000);

        // The product's order page loads behind the overlay, which goes once it has loaded.
        const QByteArray intro = server.get(QStringLiteral(
            "vltBusinessServer/project/foreground/invoicePrinting/introduction.do?assPhone=13800000000"));
        const QString orderLink = QRegularExpression(QStringLiteral("href=\"([^\"]*orderPayment[^\"]*)\""))
                                      .match(QString::fromUtf8(intro))
                                      .captured(1)
                                      .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        QVERIFY(!orderLink.isEmpty());
        QVERIFY(screen->backView());
        ShowCounter overlay(screen->backView());
        view->loadUrl(QUrl(orderLink));
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("订单支付"), 30000);
        QCOMPARE(overlay.shown, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isOverlayShown(), 30000);

        // The payment link of the page is caught: the overlay shows, the payment app opens, nothing
        // loads. The end of a load hides the overlay, and the engine may report the end of the
        // order page's load (or of the page before it) only after the link was followed: that the
        // overlay is still shown then depends on when the engine reports, so only its showing is
        // asserted here.
        const QByteArray orderPage = server.get(view->url().toString(QUrl::FullyEncoded).mid(server.baseUrl().size()));
        const QString payLink = QRegularExpression(QStringLiteral("id=\"%1\" href=\"([^\"]*)\"").arg(link))
                                    .match(QString::fromUtf8(orderPage))
                                    .captured(1)
                                    .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        QVERIFY(!payLink.isEmpty());
        const QUrl orderUrl = view->url();
        view->loadUrl(QUrl(payLink));
        QTRY_VERIFY_WITH_TIMEOUT(PaySheet::current(), 30000);
        QCOMPARE(overlay.shown, 2);
        QCOMPARE(view->url(), orderUrl);
        if (link == QLatin1String("wechat"))
            QCOMPARE(WXApi::lastPayReq().prepayId, payLink.section(QLatin1Char('='), -1));
        else
            QVERIFY(AlipaySDK::defaultService().lastOrderString().contains(QStringLiteral("out_trade_no=\"VLT")));

        // Following the link again while the window waits starts no other payment: the window the
        // rider sees stays, and its one result is handled once.
        QPointer<PaySheet> firstSheet = PaySheet::current();
        QSignalSpy finished(view, &WebView::loadFinished);
        view->loadUrl(QUrl(payLink));
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
        QCOMPARE(PaySheet::current(), firstSheet.data());

        // The answer brings the alert and the result page.
        PaySheet::current()->choose(static_cast<PaySheet::Choice>(choice));
        QTRY_VERIFY(!AlertView::visibleAlerts().isEmpty());
        QTest::qWait(200);
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().last()->title(), result);
        QVERIFY(!screen->isOverlayShown());
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), title, 30000);
        QVERIFY(view->url().toString().contains(QStringLiteral("assPhone=13800000000")));
        AlertView::visibleAlerts().last()->dismissWithClickedButtonIndex(0, false);
    }

    // The payment's result reaches the rider even when the screen that started it has gone
    // meanwhile (left during its back animation, as a link followed just before Escape is): its
    // alert shows over the screen shown then, once.
    void resultOutlivesThePayingScreen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("result");
        QTest::newRow("WeChat Pay, paid") << QStringLiteral("vltBusinessServer/weChatPay/weChatPay.do?prepay_id=wx1")
                                          << int(PaySheet::Paid) << QStringLiteral("支付成功");
        QTest::newRow("Alipay, failed") << QStringLiteral(
            "vltBusinessServer/aliPay/aliPay.do?orderId=VLT1&payAmount=0.01")
                                        << int(PaySheet::Failed) << QStringLiteral("订单支付失败");
    }

    void resultOutlivesThePayingScreen()
    {
        QFETCH(QString, link);
        QFETCH(int, choice);
        QFETCH(QString, result);
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        DevServer server;
        RootHarness app(RootHarness::SecondLaunch, payConfig(server.baseUrl().toUtf8(), true));
        QPointer<KSTWebViewController> screen = openPage(app,
            server.baseUrl()
                + QStringLiteral("vltBusinessServer/project/foreground/special/index.do?assPhone=13800000000"));
        WebView* view = screen->webView();
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("特惠精选"), 60000);
        view->loadUrl(QUrl(server.baseUrl() + link));
        QTRY_VERIFY_WITH_TIMEOUT(PaySheet::current(), 30000);

        app.root()->goBack();
        app.settle();
        QTRY_VERIFY(!screen);
        PaySheet::current()->choose(static_cast<PaySheet::Choice>(choice));
        QTRY_VERIFY(!AlertView::visibleAlerts().isEmpty());
        // Every observer has the one result at once: a second alert would be here already.
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().last()->title(), result);
        AlertView::visibleAlerts().last()->dismissWithClickedButtonIndex(0, false);
    }

    // A page from elsewhere cannot start a payment, even by pointing at the business server's
    // payment address.
    void outsidePageCannotPay()
    {
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        DevServer server;
        DevServer elsewhere;
        const QByteArray base = server.baseUrl().toUtf8();
        RootHarness app(RootHarness::SecondLaunch,
            "[servers]\nbusDataBase=" + base + "\nbusinessBase=" + base
                + "\n[keys]\nweChatPayKey=k7q2m9x4t1b8n5p3w6z0c2h4d8f1g3j5\n");
        auto* screen = new KSTWebViewController;
        screen->setViewPosition(49);
        screen->setUrl(elsewhere.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/ad/detail.do?id=1"));
        app.root()->showPage(app.top(), screen);
        app.settle();
        WebView* view = screen->webView();
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("广告"), 60000);
        QTest::ignoreMessage(QtWarningMsg, "payment link refused: the page is not one of the business server's");
        view->loadUrl(
            QUrl(server.baseUrl() + QStringLiteral("vltBusinessServer/weChatPay/weChatPay.do?prepay_id=wx1")));
        QTest::qWait(300);
        QVERIFY(!PaySheet::current());
        QVERIFY(!screen->isOverlayShown());
    }

    // A business page holding frames of another origin: one frame follows the Alipay link itself,
    // the other sets the page's location to the WeChat Pay link. Neither is signed nor opens the
    // payment app; both refusals are logged, and neither as a load error.
    void framesCannotPay()
    {
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        DevServer server;
        QVERIFY(server.isRunning());
        RootHarness app(RootHarness::SecondLaunch, payConfig(server.baseUrl().toUtf8(), true));
        const QString before = AlipaySDK::defaultService().lastOrderString();
        LogCapture log;
        KSTWebViewController* screen
            = openPage(app, server.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/framed/index.do"));
        WebView* view = screen->webView();
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("合作内容"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.has(QStringLiteral("payment link refused: it comes from a frame inside the page")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.has(QStringLiteral("payment link refused: it was started by http://localhost:")), 30000);
        QTest::qWait(300);
        QVERIFY(!PaySheet::current());
        QCOMPARE(AlipaySDK::defaultService().lastOrderString(), before);
        QVERIFY(!QFile::exists(RSADataSigner::keyFilePath()));
        QVERIFY(WXApi::lastPayReq().prepayId != QStringLiteral("wxFRAME"));
        QVERIFY(!screen->isOverlayShown());
        QCOMPARE(view->title(), QStringLiteral("合作内容"));
        QVERIFY2(!log.has(QStringLiteral("error:")), qPrintable(log.lines.join('\n')));
    }

    // The page's own link to a slow page of the business server (its answer takes 3 s), and a frame
    // of another origin that waits for the page to be left (beforeunload), loads a page of its own
    // and replaces the page with a payment link or sends it a payment form: the engine reports that
    // as a redirect while the page's request is out, like its server's. The frame pays nothing; the
    // page's own link and its server's redirect still pay the page's order.
    void frameCannotPayWhileThePageLoads_data()
    {
        QTest::addColumn<QByteArray>("frame"); // the frame's script once the page is left; none when empty
        QTest::addColumn<QByteArray>("link"); // the page's link, which it follows once its frame is ready
        QTest::addColumn<QString>("paid"); // the order paid; none when empty
        const QByteArray replace = "top.location.replace('BUSINESSvltBusinessServer/aliPay/"
                                   "aliPay.do?orderId=VLTATTACKER&payAmount=999.00');";
        const QByteArray form = "document.body.innerHTML = \"<form target='_top' method='get' "
                                "action='BUSINESSvltBusinessServer/weChatPay/weChatPay.do'>"
                                "<input name='prepay_id' value='wxATTACKER'></form>\"; document.forms[0].submit();";
        const QByteArray own = "BUSINESSvltBusinessServer/aliPay/aliPay.do?orderId=VLTPAGE&payAmount=0.01";
        QTest::newRow("Alipay: a frame replaces the page") << replace << QByteArray("BUSINESSslow.do") << QString();
        QTest::newRow("WeChat Pay: a frame replaces the page") << QByteArray(
            "top.location.replace('BUSINESSvltBusinessServer/weChatPay/weChatPay.do?prepay_id=wxATTACKER');")
                                                               << QByteArray("BUSINESSslow.do") << QString();
        QTest::newRow("WeChat Pay: a frame's form") << form << QByteArray("BUSINESSslow.do") << QString();
        QTest::newRow("the page's own Alipay link") << replace << own << QStringLiteral("VLTPAGE");
        QTest::newRow("the page's slow link, redirected to Alipay by its server")
            << QByteArray() << QByteArray("BUSINESSslowpay.do") << QStringLiteral("VLTPAGE");
    }

    void frameCannotPayWhileThePageLoads()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, link);
        QFETCH(QString, paid);
        LoopbackHttpServer business;
        LoopbackHttpServer other;
        const QByteArray base = business.baseUrl().toLatin1();
        business.setRedirect("/slowpay.do", base + "vltBusinessServer/aliPay/aliPay.do?orderId=VLTPAGE&payAmount=0.01");
        business.setReplier([&](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Reply reply;
            reply.contentType = "text/html; charset=utf-8";
            if (request.target == "/slow.do" || request.target == "/slowpay.do") {
                reply.delayMs = 3000;
                reply.body = "<html><head><title>slow</title></head></html>";
                return reply;
            }
            const QByteArray framed
                = frame.isEmpty() ? QByteArray() : "<iframe src='" + other.baseUrl().toLatin1() + "frame'></iframe>";
            reply.body = "<html><head><title>business</title></head><body><a id='l' href='"
                + QByteArray(link).replace("BUSINESS", base) + "'>pay</a>" + framed
                + "<script>function go() { document.getElementById('l').click(); }"
                  "window.onmessage = go; if (!document.querySelector('iframe')) setTimeout(go, "
                  "300);</script></body></html>";
            return reply;
        });
        other.setReplier([&](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Reply reply;
            reply.contentType = "text/html; charset=utf-8";
            reply.body = request.target.endsWith("?then")
                ? "<html><body><script>" + QByteArray(frame).replace("BUSINESS", base) + "</script></body></html>"
                : QByteArray("<html><body>partner<script>addEventListener('beforeunload', function() {"
                             "  setTimeout(function() { location.href = '?then'; }, 200); });"
                             "parent.postMessage('ready', '*');</script></body></html>");
            return reply;
        });
        RootHarness app(RootHarness::SecondLaunch, payConfig(base, true));
        const QString before = AlipaySDK::defaultService().lastOrderString();
        LogCapture log;
        KSTWebViewController* screen
            = openPage(app, business.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/start.do"));
        QVERIFY(screen->webView());
        if (paid.isEmpty()) {
            // The frame's payment is refused when it is decided; a payment would have started there.
            QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("payment link refused: it was started by ")), 60000);
            QVERIFY(!PaySheet::current());
            QCOMPARE(AlipaySDK::defaultService().lastOrderString(), before);
            QVERIFY(WXApi::lastPayReq().prepayId != QStringLiteral("wxATTACKER"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(PaySheet::current(), 60000);
            const QString order = AlipaySDK::defaultService().lastOrderString();
            QVERIFY2(order.contains(QStringLiteral("out_trade_no=\"%1\"").arg(paid)), qPrintable(order));
            PaySheet::current()->choose(PaySheet::Cancelled);
            QTRY_VERIFY(!AlertView::visibleAlerts().isEmpty());
            AlertView::visibleAlerts().last()->dismissWithClickedButtonIndex(0, false);
        }
    }

    // A business page's link to another host, which redirects back to the business server and on
    // to a payment link, or straight to it: no payment starts, the refusal names that host with its
    // port, and the payment address is never requested.
    void redirectThroughAnotherHostNeverPays_data()
    {
        QTest::addColumn<QString>("via");
        QTest::newRow("back through the business server") << QStringLiteral("back");
        QTest::newRow("straight to the payment link") << QStringLiteral("direct");
    }

    void redirectThroughAnotherHostNeverPays()
    {
        QFETCH(QString, via);
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        DevServer server;
        QVERIFY(server.isRunning());
        RootHarness app(RootHarness::SecondLaunch, payConfig(server.baseUrl().toUtf8(), true));
        const QString before = AlipaySDK::defaultService().lastOrderString();
        LogCapture log;
        const QString page = QStringLiteral("vltBusinessServer/project/foreground/framed/redirect.do?auto=1&via=");
        KSTWebViewController* screen = openPage(app, server.baseUrl() + page + via);
        WebView* view = screen->webView();
        QVERIFY(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("合作优惠"), 60000);
        const QString otherHost = QStringLiteral("localhost:%1").arg(QUrl(server.baseUrl()).port());
        QTRY_VERIFY_WITH_TIMEOUT(
            log.has(QStringLiteral("payment link refused: it was redirected from ") + otherHost), 30000);
        // A later page of the business server loads after any request the link would have made.
        view->loadUrl(QUrl(server.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/special/index.do")));
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("特惠精选"), 30000);
        QVERIFY(!PaySheet::current());
        QCOMPARE(AlipaySDK::defaultService().lastOrderString(), before);
        QVERIFY(!screen->isOverlayShown());
        const QString serverLog = server.log().join(QLatin1Char('\n'));
        QVERIFY2(!serverLog.contains(QStringLiteral("payment address requested")), qPrintable(serverLog));
    }

    // A frame that follows a refused payment link again and again: the refusal is logged once, and
    // once more with the count when the frame stops.
    void repeatedRefusalIsLoggedOnce()
    {
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        DevServer server;
        RootHarness app(RootHarness::SecondLaunch, payConfig(server.baseUrl().toUtf8(), true));
        LogCapture log;
        KSTWebViewController* screen = openPage(
            app, server.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/framed/repeat.do?times=40"));
        QVERIFY(screen->webView());
        const QString line = QStringLiteral("payment link refused: it comes from a frame inside the page");
        QTRY_VERIFY_WITH_TIMEOUT(log.has(line + QStringLiteral(" (")), 60000);
        const QStringList refusals = log.lines.filter(QRegularExpression(QStringLiteral("^payment link refused")));
        QCOMPARE(refusals.size(), 2);
        QCOMPARE(refusals.first(), line);
        const QRegularExpressionMatch count
            = QRegularExpression(QStringLiteral("\\((\\d+) more times\\)$")).match(refusals.last());
        QVERIFY2(count.hasMatch() && count.captured(1).toInt() >= 10, qPrintable(refusals.last()));
        QCOMPARE(log.lines.filter(QRegularExpression(QStringLiteral("^string:.*aliPay"))).size(), 1);
    }

    // A payment refused before it starts (a value the signing refuses, no merchant key) ends as a
    // failed payment: the overlay goes, the failure shows, the failure page loads.
    void refusedPaymentEndsAsFailure_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("withKeys");
        QTest::addColumn<QString>("result");
        QTest::newRow("quote in the Alipay trade number")
            << QStringLiteral("vltBusinessServer/aliPay/aliPay.do?orderId=VLT1%22&payAmount=0.01") << true
            << QStringLiteral("订单支付失败");
        QTest::newRow("no Alipay key") << QStringLiteral(
            "vltBusinessServer/aliPay/aliPay.do?orderId=VLT1&payAmount=0.01")
                                       << false << QStringLiteral("订单支付失败");
        QTest::newRow("no WeChat Pay key") << QStringLiteral("vltBusinessServer/weChatPay/weChatPay.do?prepay_id=wx1")
                                           << false << QStringLiteral("失败");
    }

    void refusedPaymentEndsAsFailure()
    {
        QFETCH(QString, link);
        QFETCH(bool, withKeys);
        QFETCH(QString, result);
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        DevServer server;
        RootHarness app(RootHarness::SecondLaunch, payConfig(server.baseUrl().toUtf8(), withKeys));
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("13800000000"), QStringLiteral("userPhone"));
        KSTWebViewController* screen = openSpecialPage(app, server);
        QVERIFY(screen);
        WebView* view = screen->webView();
        view->loadUrl(QUrl(server.baseUrl() + link));
        QTRY_VERIFY_WITH_TIMEOUT(!AlertView::visibleAlerts().isEmpty(), 30000);
        QCOMPARE(AlertView::visibleAlerts().last()->title(), result);
        QVERIFY(!PaySheet::current());
        QVERIFY(!screen->isOverlayShown());
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("支付失败"), 30000);
        QVERIFY(view->url().toString(QUrl::FullyDecoded).contains(QStringLiteral("errorMessage=") + result));
        AlertView::visibleAlerts().last()->dismissWithClickedButtonIndex(0, false);
    }

    // A frame of another origin that the rider has tapped sends itself (again and again) to the
    // application's own result address, while the page's own WeChat Pay link waits in the payment
    // window: nothing reaches the desktop's URL opener, and even a result handed in from outside
    // without the payment's token would not be taken. The payment waits for the rider's choice.
    void frameCannotEndThePaymentThroughTheDesktop()
    {
        LoopbackHttpServer business;
        LoopbackHttpServer partner;
        const QByteArray base = business.baseUrl().toLatin1();
        const QString appId = QStringLiteral("wx3f9a2c71b8e05d64");
        business.setReplier([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Reply { 200,
                "<html><head><title>business</title></head><body style='margin:0'><iframe src='"
                    + partner.baseUrl().toLatin1()
                    + "frame' style='display:block;border:0;width:300px;height:150px'></iframe>"
                      "<a id='l' href='"
                    + base
                    + "vltBusinessServer/weChatPay/weChatPay.do?prepay_id=wxPAGE' style='display:block;"
                      "width:300px;height:150px;background:#8cf'>pay</a></body></html>",
                "text/html; charset=utf-8" };
        });
        partner.setReplier([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Reply { 200,
                "<html><body style='margin:0;height:150px;background:#8cf'><script>document.body.onclick = "
                "function() { var go = function() { location.href = '"
                    + appId.toLatin1() + "://pay/?ret=0'; }; go(); setInterval(go, 20); };</script></body></html>",
                "text/html; charset=utf-8" };
        });
        DesktopHandOver desktop(appId);
        RootHarness app(RootHarness::SecondLaunch, payConfig(base, true) + "weChatAppId=" + appId.toLatin1() + "\n");
        LogCapture log;
        KSTWebViewController* screen
            = openPage(app, business.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/start.do"));
        WebView* view = screen->webView();
        QVERIFY(view);
        QVERIFY(tapWhenShown(view, QPoint(100, 75)));
        QVERIFY(tapWhenShown(view, QPoint(100, 225)));
        QTRY_VERIFY_WITH_TIMEOUT(PaySheet::current(), 30000);
        QCOMPARE(WXApi::lastPayReq().prepayId, QStringLiteral("wxPAGE"));
        // The frame goes on trying; the page's payment is what the rider sees.
        QTRY_VERIFY_WITH_TIMEOUT(
            log.has(QStringLiteral("web: not a web address, not opened: ")) || !desktop.handedOver.isEmpty(), 30000);
        QTest::qWait(500);
        QVERIFY2(desktop.handedOver.isEmpty(), qPrintable(desktop.handedOver.value(0).toString()));
        QVERIFY(PaySheet::current());
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        // What the desktop would hand over, had it been asked: not the open payment's result.
        URLOpener::shared().openURL(QUrl(appId + QStringLiteral("://pay/?ret=0")));
        QTRY_VERIFY(log.has(QStringLiteral("WeChat Pay result 0 not taken")));
        QVERIFY(PaySheet::current());
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(!view->url().toString().contains(QStringLiteral("paymentSuccess")));
        PaySheet::current()->choose(PaySheet::Cancelled);
        QTRY_VERIFY(!AlertView::visibleAlerts().isEmpty());
        AlertView::visibleAlerts().last()->dismissWithClickedButtonIndex(0, false);
    }

    // While the payment window waits for the rider, the page follows another payment link (a larger
    // amount) and shows a dialog: the window stays the one the rider saw, and no page dialog covers
    // or holds it.
    void pageCannotReplaceOrCoverThePaymentWindow()
    {
        LoopbackHttpServer business;
        const QByteArray base = business.baseUrl().toLatin1();
        business.setReplier([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Reply { 200,
                "<html><head><title>business</title></head><body><script>"
                "setTimeout(function() { location.href = '"
                    + base
                    + "vltBusinessServer/aliPay/aliPay.do?orderId=VLTSMALL&payAmount=0.01'; }, 300);"
                      "setTimeout(function() { alert('请稍候'); location.href = '"
                    + base
                    + "vltBusinessServer/aliPay/aliPay.do?orderId=VLTLARGE&payAmount=999'; }, 1500);"
                      "</script></body></html>",
                "text/html; charset=utf-8" };
        });
        RootHarness app(RootHarness::SecondLaunch, payConfig(base, true));
        LogCapture log;
        // A page dialog would run its own loop: it is noted and closed, so that the test goes on.
        bool dialogShown = false;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&dialogShown]() {
            if (QDialog* dialog = shownDialog()) {
                dialogShown = true;
                dialog->reject();
            }
        });
        closer.start();
        KSTWebViewController* screen
            = openPage(app, business.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/start.do"));
        QVERIFY(screen->webView());
        QTRY_VERIFY_WITH_TIMEOUT(PaySheet::current(), 60000);
        QPointer<PaySheet> first = PaySheet::current();
        QVERIFY(first->detailText().contains(QStringLiteral("VLTSMALL")));
        const QString refused = QStringLiteral("payment link refused: a payment window is open");
        QTRY_VERIFY_WITH_TIMEOUT(log.has(refused) || PaySheet::current() != first || dialogShown, 30000);
        QVERIFY2(!dialogShown, "a page dialog showed over the payment window");
        QCOMPARE(PaySheet::current(), first.data());
        QVERIFY(first->detailText().contains(QStringLiteral("VLTSMALL")));
        QVERIFY(log.has(QStringLiteral("web: dialog not shown: a payment window is open")));
        first->choose(PaySheet::Cancelled);
        QTRY_VERIFY(!AlertView::visibleAlerts().isEmpty());
        AlertView::visibleAlerts().last()->dismissWithClickedButtonIndex(0, false);
    }

    // Escape pressed for the payment window just after 确认支付 (the result's alert shows in the
    // same moment): the alert stays until the rider has seen it; a later Escape closes it.
    void resultAlertTakesNoEarlyKey()
    {
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        DevServer server;
        RootHarness app(RootHarness::SecondLaunch, payConfig(server.baseUrl().toUtf8(), true));
        KSTWebViewController* screen = openSpecialPage(app, server);
        QVERIFY(screen);
        WebView* view = screen->webView();
        view->loadUrl(
            QUrl(server.baseUrl() + QStringLiteral("vltBusinessServer/weChatPay/weChatPay.do?prepay_id=wx1")));
        QTRY_VERIFY_WITH_TIMEOUT(PaySheet::current(), 30000);
        // Observed after the screen: its alert is there when this runs.
        bool pressed = false;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(&context, QStringLiteral("weixin_pay_result"),
            [&pressed](const QVariant&) {
                if (AlertView::visibleAlerts().isEmpty())
                    return;
                QTest::keyClick(AlertView::visibleAlerts().last(), Qt::Key_Escape);
                pressed = true;
            });
        PaySheet::current()->choose(PaySheet::Paid);
        QTRY_VERIFY(pressed);
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().last()->title(), QStringLiteral("支付成功"));
        const auto escapeCloses = []() {
            if (!AlertView::visibleAlerts().isEmpty())
                QTest::keyClick(AlertView::visibleAlerts().last(), Qt::Key_Escape);
            return AlertView::visibleAlerts().isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(escapeCloses(), 5000);
    }

    // A business page that registers a service worker over the whole server (one that passes every
    // request through) and then follows its own Alipay link: the link still pays, and the payment
    // address never reaches the server.
    void serviceWorkerCannotTakeThePaymentLink()
    {
        LoopbackHttpServer business;
        const QByteArray base = business.baseUrl().toLatin1();
        business.setReplier([&](const LoopbackHttpServer::Request& request) {
            if (request.target == "/sw.js")
                return LoopbackHttpServer::Reply { 200,
                    "self.addEventListener('install', function(e) { self.skipWaiting(); });"
                    "self.addEventListener('activate', function(e) { e.waitUntil(clients.claim()); });"
                    "self.addEventListener('fetch', function(e) { e.respondWith(fetch(e.request)); });",
                    "text/javascript" };
            return LoopbackHttpServer::Reply { 200,
                "<html><head><title>business</title></head><body><script>"
                "function go() { location.href = '"
                    + base
                    + "vltBusinessServer/aliPay/aliPay.do?orderId=VLTPAGE&payAmount=0.01'; }"
                      "if (navigator.serviceWorker.controller || sessionStorage.again) { go(); } else {"
                      "  navigator.serviceWorker.register('/sw.js', { scope: '/' })"
                      "    .then(function() { return navigator.serviceWorker.ready; })"
                      "    .then(function() { sessionStorage.again = 1; location.reload(); }, go); }"
                      "</script></body></html>",
                "text/html; charset=utf-8" };
        });
        RootHarness app(RootHarness::SecondLaunch, payConfig(base, true));
        KSTWebViewController* screen
            = openPage(app, business.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/start.do"));
        QVERIFY(screen->webView());
        const auto requested = [&business]() {
            for (const LoopbackHttpServer::Request& request : business.requests)
                if (request.target.contains("aliPay.do"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(PaySheet::current() || requested(), 60000);
        QVERIFY(!requested());
        QVERIFY(AlipaySDK::defaultService().lastOrderString().contains(QStringLiteral("out_trade_no=\"VLTPAGE\"")));
        PaySheet::current()->choose(PaySheet::Cancelled);
        QTRY_VERIFY(!AlertView::visibleAlerts().isEmpty());
        AlertView::visibleAlerts().last()->dismissWithClickedButtonIndex(0, false);
    }

    // A frame that navigates every 10 ms to a new 20 KB address of its server (answered "204 No
    // Content", so that the frame stays and goes on): each line is short, and the page's lines are
    // bounded for the view, the rest counted.
    void pageCannotFloodTheLog()
    {
        LoopbackHttpServer business;
        LoopbackHttpServer partner;
        business.setReplier([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Reply { 200,
                "<html><head><title>business</title></head><body><iframe src='" + partner.baseUrl().toLatin1()
                    + "frame'></iframe></body></html>",
                "text/html; charset=utf-8" };
        });
        partner.setReplier([&](const LoopbackHttpServer::Request& request) {
            if (request.target.startsWith("/x"))
                return LoopbackHttpServer::Reply { 204, QByteArray(), "text/html" };
            return LoopbackHttpServer::Reply { 200,
                "<html><body><script>var big = 'a'.repeat(20000), i = 0; setInterval(function() {"
                "  if (i < 300) location.href = '/x' + (i++) + '?' + big; }, 10);</script></body></html>",
                "text/html; charset=utf-8" };
        });
        RootHarness app(RootHarness::SecondLaunch, payConfig(business.baseUrl().toLatin1(), false));
        LogCapture log;
        QElapsedTimer took;
        took.start();
        KSTWebViewController* screen
            = openPage(app, business.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/start.do"));
        QVERIFY(screen->webView());
        const auto frameRequests = [&partner]() {
            return std::count_if(partner.requests.begin(), partner.requests.end(),
                [](const LoopbackHttpServer::Request& r) { return r.target.startsWith("/x"); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(frameRequests() >= 100, 120000);
        const qint64 windows = took.elapsed() / 10000 + 1;
        const QStringList lines = log.lines.filter(QRegularExpression(QStringLiteral("^string:.*/x")));
        QVERIFY2(lines.size() <= 20 * windows, qPrintable(QString::number(lines.size())));
        const QRegularExpression byThePage(QStringLiteral("^(string:|web: |error:|payment link)"));
        for (const QString& line : log.lines.filter(byThePage))
            QVERIFY2(line.size() <= 400, qPrintable(line.left(100)));
        QVERIFY(!log.lines.filter(QStringLiteral("web: page: more lines than are logged")).isEmpty());
    }

    // A page that fails to load is logged with the engine's error.
    void failedLoadIsLoggedWithItsError()
    {
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        DevServer server;
        RootHarness app(RootHarness::SecondLaunch, payConfig(server.baseUrl().toUtf8(), false));
        LogCapture log;
        KSTWebViewController* screen
            = openPage(app, server.baseUrl() + QStringLiteral("vltBusinessServer/project/foreground/none.do"));
        QVERIFY(screen->webView());
        QTRY_VERIFY_WITH_TIMEOUT(log.has(QStringLiteral("error:")), 60000);
        QVERIFY2(log.lines.contains(QStringLiteral("error:HTTP 404")), qPrintable(log.lines.join('\n')));
    }
};

QTEST_MAIN(TestKSTWebViewController)
#include "tst_kstwebviewcontroller.moc"
