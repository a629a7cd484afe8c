/*
 * Qt Test cases that drive AppDelegate through launch, termination, returning URLs and foreground
 * changes, checking what each leaves behind. Most cases build a RootHarness or a TestHome, preset
 * UserDefaults or a config file, and then call one delegate entry point. They then check the root
 * view controller, the stored defaults, the texts posted to NotificationCenter, the requests a
 * LoopbackHttpServer received, or the lines in the analytics log. Several singletons
 * (UserDefaults, NotificationCenter, WXApi, AlipaySDK, LocalNotificationCenter, AppState) carry
 * state across one case's calls. AppDelegate::updateListPath is a static that one case redirects,
 * so cleanup puts it back after every case.
 */
#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "TestHome.h"

#include "app/AppDelegate.h"
#include "app/GuideViewController.h"
#include "app/ViewController.h"
#include "platform/alipay/AlipaySDK.h"
#include "platform/kit/AppState.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/LocalNotificationCenter.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/PaySheet.h"
#include "platform/kit/UserDefaults.h"
#include "screens/account/LoginViewController.h"
#include "net/BusinessEnvelope.h"
#include "platform/analytics/AnalyticsClient.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QtTest>

#include <optional>

class TestAppDelegate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // updateListPath is static and outlives each case; guideOrMain points it at a file in its
    // TestHome, so without this reset later cases would keep reading the path set by the last
    // guideOrMain row.
    void cleanup() { AppDelegate::updateListPath = QStringLiteral(":/UpDate List.json"); }

    // The rows pin one rule: the main view shows only when notFirstLaunch is true and the stored
    // Version equals the list's munber. Every other row gets the guide, including a stored false,
    // a missing Version, a different Version ("2.0" against "2.1") and a missing list.
    void guideOrMain_data()
    {
        // notFirstLaunch is a QVariant so that "never written" (invalid) can be told apart from a
        // stored false.
        QTest::addColumn<QVariant>("notFirstLaunch"); // invalid: absent
        QTest::addColumn<QString>("storedVersion"); // null: absent
        QTest::addColumn<QString>("munber"); // null: no "UpDate List" at all
        QTest::addColumn<bool>("guide");

        QTest::newRow("first launch") << QVariant() << QString() << QStringLiteral("2.1") << true;
        QTest::newRow("second launch, same version") << QVariant(true) << QStringLiteral("2.1") << QStringLiteral("2.1")
                                                     << false;
        QTest::newRow("new bundle version") << QVariant(true) << QStringLiteral("2.0") << QStringLiteral("2.1") << true;
        QTest::newRow("launched before, no version stored") << QVariant(true) << QString() << QStringLiteral("2.1")
                                                            << true;
        QTest::newRow("no UpDate List") << QVariant(true) << QStringLiteral("2.1") << QString() << true;
        QTest::newRow("notFirstLaunch stored as NO") << QVariant(false) << QStringLiteral("2.1")
                                                     << QStringLiteral("2.1") << true;
    }

    // Each row writes the list file and the defaults, launches a fresh AppDelegate, and checks
    // which root controller it chose and what the launch wrote back to the defaults.
    void guideOrMain()
    {
        QFETCH(QVariant, notFirstLaunch);
        QFETCH(QString, storedVersion);
        QFETCH(QString, munber);
        QFETCH(bool, guide);
        TestHome home;
        const QString listPath = home.path() + QStringLiteral("/UpDate List.json");
        // The list is written only for a non-null munber, as JSON such as {"munber": "2.1"}; for
        // the null row, updateListPath still names this path, but no file exists there.
        if (!munber.isNull()) {
            QFile list(listPath);
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(QStringLiteral("{\"munber\": \"%1\"}").arg(munber).toUtf8());
        }
        AppDelegate::updateListPath = listPath;
        auto& defaults = UserDefaults::standardUserDefaults();
        if (notFirstLaunch.isValid())
            defaults.setBool(notFirstLaunch.toBool(), QStringLiteral("notFirstLaunch"));
        // Version is set on every row; a null storedVersion stands for no stored version, as the
        // column says.
        defaults.setObject(storedVersion, QStringLiteral("Version"));
        // Presetting "自动登录" to "未选中" lets the guide branch show that the guide changed it and the
        // main branch show that it was left alone.
        defaults.setObject(QStringLiteral("未选中"), QStringLiteral("自动登录"));

        AppDelegate app;
        QVERIFY(app.didFinishLaunchingWithOptions({}));
        // Every launch leaves notFirstLaunch true, whichever screen it chose, including the row
        // that stored it as false.
        QVERIFY(defaults.boolForKey(QStringLiteral("notFirstLaunch")));
        if (guide) {
            // On the guide path the guide is the window's root, and no main view controller has
            // been built.
            QVERIFY(qobject_cast<GuideViewController*>(app.window->rootViewController()));
            QVERIFY(!app.viewController);
            // The version is stored before the guide is seen; a missing one removes it.
            QCOMPARE(defaults.stringForKey(QStringLiteral("Version")), munber);
            QCOMPARE(defaults.contains(QStringLiteral("Version")), !munber.isNull());
            // The guide turns both login check boxes on.
            QCOMPARE(defaults.stringForKey(QStringLiteral("自动登录")), QStringLiteral("选中"));
            QCOMPARE(defaults.stringForKey(QStringLiteral("保存密码")), QStringLiteral("选中"));
        } else {
            // On the main path the delegate's own viewController is the root, with exactly one
            // controller on its stack, and the auto-login setting is untouched.
            QVERIFY(app.viewController);
            QCOMPARE(app.window->rootViewController(), app.viewController.data());
            QCOMPARE(app.viewController->getControllers().size(), 1);
            QCOMPARE(defaults.stringForKey(QStringLiteral("自动登录")), QStringLiteral("未选中"));
        }
    }

    // Only the exact text "选中" keeps the stored login; "未选中", an absent value (null) and an empty
    // string all lose it.
    void terminationKeepsLoginOnlyWithAutomaticLogin_data()
    {
        QTest::addColumn<QString>("automaticLogin");
        QTest::addColumn<bool>("kept");
        QTest::newRow("选中") << QStringLiteral("选中") << true;
        QTest::newRow("未选中") << QStringLiteral("未选中") << false;
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("empty text") << QStringLiteral("") << false;
    }

    void terminationKeepsLoginOnlyWithAutomaticLogin()
    {
        QFETCH(QString, automaticLogin);
        QFETCH(bool, kept);
        RootHarness app;
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(automaticLogin, QStringLiteral("自动登录"));
        // Both keys hold the same phone number; both must survive or vanish together, as the two
        // QCOMPAREs below check.
        defaults.setObject(QStringLiteral("13800000000"), QStringLiteral("key_current_user_name"));
        defaults.setObject(QStringLiteral("13800000000"), QStringLiteral("userPhone"));
        app.app().applicationWillTerminate();
        // As the next process reads them.
        app.home.reloadAll();
        auto& next = UserDefaults::standardUserDefaults();
        QCOMPARE(next.contains(QStringLiteral("key_current_user_name")), kept);
        QCOMPARE(next.contains(QStringLiteral("userPhone")), kept);
    }

    // A returning URL is a result only under the application's own scheme, in its service's form
    // (host "pay" for WeChat Pay, "safepay" for Alipay), and only while a payment of that service
    // waits for it. Each entry is tried with a payment of the given kind opened before it.
    void paymentResults_data()
    {
        // Across the rows, a URL that is refused answers false only when it has WeChat's exact
        // form under the application's scheme. Every other refused URL, including each refused
        // Alipay form, still answers true and posts nothing.
        QTest::addColumn<QString>("open"); // "WeChat", "Alipay" or none
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("posted"); // null: nothing posted
        const QString wechat = QStringLiteral("WeChat");
        const QString alipay = QStringLiteral("Alipay");
        // Both forms share the application's scheme and differ only in host, "pay" or "safepay".
        const QString wx = QStringLiteral("wx3f9a2c71b8e05d64://pay/");
        const QString safepay = QStringLiteral("wx3f9a2c71b8e05d64://safepay/");
        // WeChat's ret codes 0 to -5 each post their own text; -6 is still answered, but no text
        // is posted.
        QTest::newRow("WeChat paid") << wechat << wx + QStringLiteral("?ret=0&returnKey=k&paymentToken=TOKEN") << true
                                     << QStringLiteral("支付成功");
        QTest::newRow("WeChat failed") << wechat << wx + QStringLiteral("?ret=-1&paymentToken=TOKEN") << true
            << QStringLiteral("失败");
        QTest::newRow("WeChat cancelled") << wechat << wx + QStringLiteral("?ret=-2&paymentToken=TOKEN") << true
                                          << QStringLiteral("用户点击取消并返回");
        QTest::newRow("WeChat not sent") << wechat << wx + QStringLiteral("?ret=-3&paymentToken=TOKEN") << true
                                         << QStringLiteral("发送失败");
        QTest::newRow("WeChat refused") << wechat << wx + QStringLiteral("?ret=-4&paymentToken=TOKEN") << true
                                        << QStringLiteral("授权失败");
        QTest::newRow("WeChat unsupported") << wechat << wx + QStringLiteral("?ret=-5&paymentToken=TOKEN") << true
                                            << QStringLiteral("微信不支持");
        QTest::newRow("WeChat -6 posts nothing") << wechat << wx + QStringLiteral("?ret=-6&paymentToken=TOKEN")
            << true << QString();
        // The scheme is matched regardless of case.
        QTest::newRow("WeChat, scheme in capitals") << wechat
            << QStringLiteral("WX3F9A2C71B8E05D64://pay/?ret=0&paymentToken=TOKEN")
                                                    << true << QStringLiteral("支付成功");
        // Alipay's resultStatus codes 9000, 8000, 4000, 6001 and 6002 each post a text; 6004 posts
        // none.
        QTest::newRow("Alipay paid") << alipay
            << safepay + QStringLiteral("?resultStatus=9000&memo=&paymentToken=TOKEN") << true
                                     << QStringLiteral("支付成功");
        QTest::newRow("Alipay pending") << alipay
            << safepay + QStringLiteral("?resultStatus=8000&paymentToken=TOKEN") << true
                                        << QStringLiteral("正在处理中");
        QTest::newRow("Alipay failed") << alipay
            << safepay + QStringLiteral("?resultStatus=4000&paymentToken=TOKEN") << true
                                       << QStringLiteral("订单支付失败");
        QTest::newRow("Alipay cancelled") << alipay
            << safepay + QStringLiteral("?resultStatus=6001&paymentToken=TOKEN") << true
                                          << QStringLiteral("用户中途取消");
        QTest::newRow("Alipay network") << alipay
            << safepay + QStringLiteral("?resultStatus=6002&paymentToken=TOKEN") << true
                                        << QStringLiteral("网络连接出错");
        QTest::newRow("Alipay 6004 posts nothing") << alipay
            << safepay + QStringLiteral("?resultStatus=6004&paymentToken=TOKEN") << true
                                                   << QString();
        // What a page or another program could open.
        QTest::newRow("app id in the fragment") << wechat << QStringLiteral("foo://pay/?ret=0#wx3f9a2c71b8e05d64://pay")
                                                << true << QString();
        QTest::newRow("app id in the query") << wechat
                                             << QStringLiteral("velto://pay/?ret=0&from=wx3f9a2c71b8e05d64://pay")
                                             << true << QString();
        QTest::newRow("app id in the query of an Alipay form")
            << alipay << QStringLiteral("velto://safepay/?resultStatus=9000&from=wx3f9a2c71b8e05d64://pay") << true
            << QString();
        QTest::newRow("Alipay form under http") << alipay << QStringLiteral("http://safepay/?resultStatus=9000") << true
                                                << QString();
        QTest::newRow("Alipay form under another scheme")
            << alipay << QStringLiteral("velto://safepay/?resultStatus=9000") << true << QString();
        // The scheme must equal the application's; a longer scheme that starts with it is not
        // accepted.
        QTest::newRow("app id as a longer scheme") << wechat << QStringLiteral("wx3f9a2c71b8e05d64x://pay/?ret=0")
                                                   << true << QString();
        QTest::newRow("Alipay result, WeChat payment open")
            << wechat << safepay + QStringLiteral("?resultStatus=9000") << true << QString();
        QTest::newRow("WeChat result, Alipay payment open") << alipay << wx + QStringLiteral("?ret=0") << false
                                                            << QString();
        QTest::newRow("WeChat result, no payment open") << QString() << wx + QStringLiteral("?ret=0") << false
                                                        << QString();
        QTest::newRow("Alipay result, no payment open") << QString() << safepay + QStringLiteral("?resultStatus=9000")
                                                        << true << QString();
        // A result handed in from outside (another start, the desktop) carries no token of the open
        // payment: it is not taken, whatever it says.
        QTest::newRow("WeChat paid, without the payment's token") << wechat << wx + QStringLiteral("?ret=0") << false
                                                                  << QString();
        QTest::newRow("WeChat paid, with another token")
            << wechat << wx + QStringLiteral("?ret=0&paymentToken=0123456789abcdef0123456789abcdef") << false
            << QString();
        // A second paymentToken makes the URL refused, even though the first one matches.
        QTest::newRow("WeChat paid, the token given twice")
            << wechat << wx + QStringLiteral("?ret=0&paymentToken=TOKEN&paymentToken=x") << false << QString();
        // Without a token, or with an empty one, an Alipay result is refused, but the URL is still
        // answered true.
        QTest::newRow("Alipay paid, without the payment's token")
            << alipay << safepay + QStringLiteral("?resultStatus=9000") << true << QString();
        QTest::newRow("Alipay paid, with an empty token")
            << alipay << safepay + QStringLiteral("?resultStatus=9000&paymentToken=") << true << QString();
        QTest::newRow("neither service") << wechat << QStringLiteral("wx3f9a2c71b8e05d64://elsewhere/?ret=0") << true
                                         << QString();
    }

    // Each row opens a fresh payment before each of the three entry points, so every entry meets
    // its own waiting payment and token.
    void paymentResults()
    {
        QFETCH(QString, open);
        QFETCH(QString, url);
        QFETCH(bool, answer);
        QFETCH(QString, posted);
        RootHarness app;
        QStringList texts;
        // context is declared after texts, so it leaves scope before the list that the observer's
        // callback appends to.
        QObject context;
        NotificationCenter::defaultCenter().addObserver(&context, QStringLiteral("weixin_pay_result"),
            [&texts](const QVariant& object) { texts.append(object.toString()); });
        // Opens a payment; the URL with that payment's own token where it says TOKEN.
        const auto openPayment = [&open, &url]() {
            // For any open value other than "WeChat" or "Alipay" no payment is opened, and the
            // token stays empty. So "paymentToken=TOKEN" becomes "paymentToken=".
            QString token;
            if (open == QStringLiteral("WeChat")) {
                WXApi::sendReq(PayReq());
                token = WXApi::paymentToken();
            } else if (open == QStringLiteral("Alipay")) {
                // The order string and the application scheme are passed to payOrder; the trailing
                // {} is its last argument.
                AlipaySDK::defaultService().payOrder(QStringLiteral("out_trade_no=\"1\"&sign=\"s\"&sign_type=\"RSA\""),
                    QStringLiteral("wx3f9a2c71b8e05d64"), {});
                token = AlipaySDK::defaultService().paymentToken();
            }
            return QUrl(QString(url).replace(QStringLiteral("TOKEN"), token));
        };
        // The three entries answer alike.
        QCOMPARE(app.app().openURL(openPayment(), QVariantMap()), answer);
        QCOMPARE(app.app().handleOpenURL(openPayment()), answer);
        const QUrl last = openPayment();
        QCOMPARE(app.app().openURL(last, QStringLiteral("com.tencent.xin"), QVariant()), answer);
        // A posted row expects its text three times, once per entry, because each entry had its
        // own open payment; a null row expects nothing at all.
        QCOMPARE(texts, posted.isNull() ? QStringList() : QStringList({ posted, posted, posted }));
        // A payment that got its result is over: the same result again is not taken.
        if (!posted.isNull()) {
            // Replaying the last URL after its result was taken adds nothing, so the count stays
            // at 3.
            app.app().handleOpenURL(last);
            QCOMPARE(texts.size(), 3);
        }
        // Any pay sheet a payment left showing is dismissed here, so it does not carry over into
        // the next row.
        if (PaySheet* sheet = PaySheet::current())
            sheet->dismiss();
    }

    // Qt's own texts are Chinese like the application's: a right click on the login screen's phone
    // field, once the application has started, shows the text field's menu in Chinese.
    void textFieldMenuIsChinese()
    {
        RootHarness app;
        // The login screen is pushed above the harness's top screen, and settle() lets that finish
        // before its field is used.
        auto* login = new LoginViewController;
        app.root()->showPage(app.top(), login);
        app.settle();
        QLineEdit* field = login->usernameTF();
        QVERIFY(field);
        field->setText(QStringLiteral("13800000000"));
        field->selectAll();
        const QPoint at = field->rect().center();
        // The event carries both the local centre and the same point mapped to the screen, as a
        // real right click does.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
        QApplication::sendEvent(field, &event);
        // The popup may open only after the event loop runs, so the check polls; the next line
        // reads the same active popup once it exists.
        QTRY_VERIFY2(qobject_cast<QMenu*>(QApplication::activePopupWidget()), "no context menu showed");
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QStringList texts;
        // Separators carry no text and are skipped; the labels are joined with '|' so that a
        // failed check prints every label.
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts.append(action->text());
        menu->close();
        const QString all = texts.join(QLatin1Char('|'));
        // No English label may remain, and each of the Chinese labels listed below must appear.
        for (const char* english : { "Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All" })
            QVERIFY2(!all.contains(QLatin1String(english)), qPrintable(all));
        for (const char* chinese : { "撤消", "重做", "剪切", "复制", "粘贴", "删除", "全选" })
            QVERIFY2(all.contains(QString::fromUtf8(chinese)), qPrintable(all));
    }

    void launchRecordIsSentOnEveryLaunch_data()
    {
        QTest::addColumn<bool>("firstLaunch");
        QTest::newRow("guide first") << true;
        QTest::newRow("main view first") << false;
    }

    // Both rows launch against a LoopbackHttpServer that answers "{}" to everything, and the
    // launch record must arrive exactly once whichever screen opens first.
    void launchRecordIsSentOnEveryLaunch()
    {
        QFETCH(bool, firstLaunch);
        LoopbackHttpServer server;
        LoopbackHttpServer::Reply reply;
        reply.body = "{}";
        server.setReply(reply);
        // Both servers point at the loopback server, and a device model is configured for the
        // harness to pass in.
        const QByteArray ini = "[servers]\nbusDataBase=" + server.baseUrl().toUtf8() + "\nbusinessBase="
            + server.baseUrl().toUtf8() + "\n[device]\nmodel=iPhone7,2\n";
        RootHarness app(firstLaunch ? RootHarness::FirstLaunch : RootHarness::SecondLaunch, ini);
        // The main view's own pollers talk to the same server; only the launch record counts here.
        const auto launchRecords = [&server]() {
            QList<LoopbackHttpServer::Request> found;
            for (const auto& request : server.requests)
                if (request.target.endsWith("/recordUnAssociatorInfoAndOpenFlow.json"))
                    found.append(request);
            return found;
        };
        // The record is sent asynchronously, so the count is polled until it reaches 1.
        QTRY_COMPARE(launchRecords().size(), 1);
        const auto request = launchRecords().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.target.endsWith("/recordUnAssociatorInfoAndOpenFlow.json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // The parameters travel inside the body's "interParams", encrypted with BusinessEnvelope's
        // key; decrypting them gives the JSON object checked below.
        const QString plain = BusinessEnvelope::decryptUseDES(body.value(QStringLiteral("interParams")).toString(),
            BusinessEnvelope::keyText());
        const QJsonObject params = QJsonDocument::fromJson(plain.toUtf8()).object();
        // imei must be 40 lower-case hex digits, the same shape that WXUtil::sha1 returns.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$"))
                    .match(params.value(QStringLiteral("imei")).toString())
                    .hasMatch());
        // version must equal the build's VELTO_VERSION macro, and model only has to be non-empty.
        QCOMPARE(params.value(QStringLiteral("version")).toString(), QStringLiteral(VELTO_VERSION));
        QVERIFY(!params.value(QStringLiteral("model")).toString().isEmpty());
    }

    // The launch record and the home screen's first summary request go once the main view has
    // painted; a summary stopped before that never goes.
    void launchRequestsWaitForTheFirstPaint_data()
    {
        QTest::addColumn<bool>("stopBeforePaint");
        QTest::newRow("summary kept") << false;
        QTest::newRow("summary stopped") << true;
    }
    void launchRequestsWaitForTheFirstPaint()
    {
        QFETCH(bool, stopBeforePaint);
        TestHome home;
        LoopbackHttpServer server;
        LoopbackHttpServer::Reply reply;
        reply.body = "{}";
        server.setReply(reply);
        home.writeConfig("[servers]\nbusDataBase=" + server.baseUrl().toUtf8() + "\nbusinessBase="
            + server.baseUrl().toUtf8() + "\n");
        auto& defaults = UserDefaults::standardUserDefaults();
        // notFirstLaunch true and Version equal to guideVersion() send the launch to the main view
        // instead of the guide.
        defaults.setBool(true, QStringLiteral("notFirstLaunch"));
        defaults.setObject(AppDelegate::guideVersion(), QStringLiteral("Version"));
        // Counts the requests whose target contains the given part anywhere.
        const auto sent = [&server](const QByteArray& part) {
            return std::count_if(server.requests.cbegin(), server.requests.cend(),
                [&part](const auto& request) { return request.target.contains(part); });
        };

        AppDelegate app;
        QVERIFY(app.didFinishLaunchingWithOptions({}));
        // The spy is attached after launching but before any paint; the check below shows that
        // launching has not painted yet.
        QSignalSpy painted(app.window, &KitWindow::rootPainted);
        // Stopping the summary track before the first paint must keep its request from ever being
        // sent.
        if (stopBeforePaint)
            app.viewController->stopSummaryTrack();
        QVERIFY(!app.window->isPastFirstPaint());
        QTRY_COMPARE(sent("recordUnAssociatorInfoAndOpenFlow"), 1);
        // By the time the launch record has arrived, exactly one rootPainted has fired, so the
        // record waited for the paint.
        QCOMPARE(painted.size(), 1);
        if (stopBeforePaint) {
            // A stopped summary cannot be awaited, so a fixed 200 ms gives it time to show up if
            // it were sent.
            QTest::qWait(200);
            QCOMPARE(sent("/bus/summary"), 0);
        } else {
            QTRY_COMPARE(sent("/bus/summary"), 1);
        }
    }

    void launchLogWaitsForTheFirstPaint()
    {
        TestHome home;
        // Both servers point at an unused local port; this case reads only the analytics log.
        home.writeConfig("[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n");
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(true, QStringLiteral("notFirstLaunch"));
        // As in the case above, these two defaults make the launch open the main view.
        defaults.setObject(AppDelegate::guideVersion(), QStringLiteral("Version"));
        // Reads the log as non-empty UTF-8 lines; a log that cannot be opened counts as empty.
        const auto logged = []() {
            QFile log(AnalyticsClient::logFilePath());
            QStringList lines;
            if (log.open(QIODevice::ReadOnly))
                for (const QByteArray& line : log.readAll().split('\n'))
                    if (!line.isEmpty())
                        lines.append(QString::fromUtf8(line));
            return lines;
        };
        // One millisecond earlier, so that a line stamped in the same millisecond as the launch
        // still passes the lower bound.
        const QDateTime launched = QDateTime::currentDateTime().addMSecs(-1);

        AppDelegate app;
        QVERIFY(app.didFinishLaunchingWithOptions({}));
        std::optional<QStringList> atFirstPaint;
        // The handler captures the log at the moment of the paint; it must be empty, so calls made
        // during launch are held back until after the paint.
        connect(app.window, &KitWindow::rootPainted, this, [&]() { atFirstPaint = logged(); });
        QVERIFY(logged().isEmpty());
        QTRY_VERIFY(app.window->isPastFirstPaint());
        QVERIFY(atFirstPaint);
        QVERIFY2(atFirstPaint->isEmpty(), qPrintable(atFirstPaint->join(QLatin1Char('\n'))));

        // Written after the paint, in the order of the calls and at the time each was made.
        const QStringList lines = logged();
        QStringList calls;
        for (const QString& line : lines) {
            // Each line has three tab-separated fields: an ISO time with milliseconds, the call's
            // name and its arguments. Name and arguments are rejoined with a space, as in
            // "configure key=set policy=1 channel=none".
            const QStringList fields = line.split(QLatin1Char('\t'));
            QCOMPARE(fields.size(), 3);
            const QDateTime at = QDateTime::fromString(fields[0], Qt::ISODateWithMs);
            QVERIFY2(at >= launched && at <= QDateTime::currentDateTime(), qPrintable(line));
            calls.append(fields[1] + QLatin1Char(' ') + fields[2]);
        }
        // The first three calls must be configure, version and start in that order, with the build
        // version in the last two.
        QCOMPARE(calls.mid(0, 3),
            QStringList({ QStringLiteral("configure key=set policy=1 channel=none"),
                QStringLiteral("version ") + QStringLiteral(VELTO_VERSION),
                QStringLiteral("start policy=1 version=") + QStringLiteral(VELTO_VERSION) }));
        QVERIFY(calls.contains(QStringLiteral("event PRAXO_ANALYTICS_MAIN")));
        // From now on a call is written at once.
        AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_SHARE"));
        // A call made after the paint adds its line at once, so the count grows by exactly one.
        QCOMPARE(logged().size(), lines.size() + 1);
    }

    void foregroundCancelsLocalNotifications()
    {
        // In the background one presented notification is kept; turning Active must clear the
        // whole list.
        RootHarness app;
        auto& notifications = LocalNotificationCenter::shared();
        AppState::shared().setApplicationState(AppState::Background);
        LocalNotification alarm;
        alarm.alertBody = QStringLiteral("206路-北陵公园");
        notifications.presentLocalNotificationNow(alarm);
        QCOMPARE(notifications.localNotifications().size(), 1);
        AppState::shared().setApplicationState(AppState::Active);
        QVERIFY(notifications.localNotifications().isEmpty());
    }
};

// QTEST_MAIN supplies main() and runs every private slot as a case; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
