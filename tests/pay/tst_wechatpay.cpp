#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "TestHome.h"

#include "pay/XMLHelper.h"
#include "pay/ZhifuHelper.h"
#include "pay/payRequsestHandler.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/PaySheet.h"
#include "platform/kit/URLOpener.h"
#include "platform/wechat/WXApi.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtTest>

namespace {
const QString merchantKey = QStringLiteral("k7q2m9x4t1b8n5p3w6z0c2h4d8f1g3j5");

QByteArray payConfig(const QString& key)
{
    return "[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n[keys]\nweChatPayKey="
        + key.toUtf8() + "\n";
}

payRequsestHandler::Dictionary sampleDictionary()
{
    return {
        { QStringLiteral("appid"), QStringLiteral("wx3f9a2c71b8e05d64") },
        { QStringLiteral("noncestr"), QStringLiteral("3C1C5E1F3A8D5B0F2E7A6C4D9B8E1F20") },
        { QStringLiteral("package"), QStringLiteral("Sign=WXpay") },
        { QStringLiteral("partnerid"), QStringLiteral("1230045678") },
        { QStringLiteral("prepayid"), QStringLiteral("wx201612131200000f3a2b") },
        { QStringLiteral("timestamp"), QStringLiteral("1765612800") },
    };
}
} // namespace

// The WeChat Pay signature against digests made with the openssl command line, the request sent
// to the simulated WeChat app and its answer, and the unified-order exchange.
class TestWeChatPay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected values: `printf '%s' 'appid=...&key=KEY' | openssl md5`, upper-cased.
    void md5Signature_data()
    {
        QTest::addColumn<payRequsestHandler::Dictionary>("dict");
        QTest::addColumn<QString>("sign");
        const auto full = sampleDictionary();
        QTest::newRow("six keys in order") << full << QStringLiteral("380898BC6AE292579F268B57A3B6BCCF");
        auto withSignAndKey = full;
        withSignAndKey.insert(QStringLiteral("sign"), QStringLiteral("X"));
        withSignAndKey.insert(QStringLiteral("key"), QStringLiteral("Y"));
        QTest::newRow("sign and key never signed")
            << withSignAndKey << QStringLiteral("380898BC6AE292579F268B57A3B6BCCF");
        auto emptyNonce = full;
        emptyNonce.insert(QStringLiteral("noncestr"), QString());
        QTest::newRow("empty value left out") << emptyNonce << QStringLiteral("839E3499E77F50A4D2BE78A46F4D5F08");
    }

    void md5Signature()
    {
        QFETCH(payRequsestHandler::Dictionary, dict);
        QFETCH(QString, sign);
        TestHome home;
        payRequsestHandler handler;
        handler.init(QStringLiteral("wx3f9a2c71b8e05d64"), QStringLiteral("1230045678"));
        handler.setKey(merchantKey);
        QCOMPARE(handler.createMd5Sign(dict), sign);
        // The log shows what was signed, never the merchant key.
        const QString log = handler.getDebugifo();
        QVERIFY(log.contains(QStringLiteral("appid=wx3f9a2c71b8e05d64&")));
        QVERIFY(!log.contains(merchantKey));
        QVERIFY(handler.getDebugifo().isEmpty());
    }

    void keyOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("plain characters") << QStringLiteral("partnerid") << QStringLiteral("prepayid");
        QTest::newRow("digit runs as numbers") << QStringLiteral("k9") << QStringLiteral("k10");
        QTest::newRow("leading zeros") << QStringLiteral("k2") << QStringLiteral("k010");
        QTest::newRow("no case folding") << QStringLiteral("Zeta") << QStringLiteral("alpha");
        QTest::newRow("prefix first") << QStringLiteral("app") << QStringLiteral("appid");
    }

    void keyOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(payRequsestHandler::keyLess(a, b));
        QVERIFY(!payRequsestHandler::keyLess(b, a));
    }

    void nonceIsMd5OfASmallNumber()
    {
        QSet<QString> seen;
        for (int i = 0; i < 20; ++i) {
            const QString nonce = ZhifuHelper::getNonceStr();
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(nonce).hasMatch());
            seen.insert(nonce);
        }
        QVERIFY(seen.size() > 1);
    }

    // The request sent to the WeChat app carries the same values that were signed; the payer's
    // choice comes back as a returning URL and becomes the result notification.
    void paymentComesBackAsNotification_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("posted");
        QTest::newRow("paid") << int(PaySheet::Paid) << QStringLiteral("支付成功");
        QTest::newRow("failed") << int(PaySheet::Failed) << QStringLiteral("失败");
        QTest::newRow("cancelled") << int(PaySheet::Cancelled) << QStringLiteral("用户点击取消并返回");
    }

    void paymentComesBackAsNotification()
    {
        QFETCH(int, choice);
        QFETCH(QString, posted);
        RootHarness app(RootHarness::SecondLaunch, payConfig(merchantKey));
        QStringList texts;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(&context, QStringLiteral("weixin_pay_result"),
            [&texts](const QVariant& object) { texts.append(object.toString()); });

        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QVERIFY(ZhifuHelper::payTheMoneyUseWeChatPayWithPrepay_id(QStringLiteral("wx201612131200000f3a2b")));
        QVERIFY(PaySheet::current());
        const PayReq req = WXApi::lastPayReq();
        QCOMPARE(req.partnerId, QStringLiteral("1230045678"));
        QCOMPARE(req.prepayId, QStringLiteral("wx201612131200000f3a2b"));
        QCOMPARE(req.package, QStringLiteral("Sign=WXpay"));
        QVERIFY(req.timeStamp >= before && req.timeStamp <= QDateTime::currentSecsSinceEpoch());
        payRequsestHandler handler;
        handler.setKey(merchantKey);
        auto signedValues = sampleDictionary();
        signedValues.insert(QStringLiteral("noncestr"), req.nonceStr);
        signedValues.insert(QStringLiteral("timestamp"), QString::number(req.timeStamp));
        QCOMPARE(req.sign, handler.createMd5Sign(signedValues));

        PaySheet::current()->choose(static_cast<PaySheet::Choice>(choice));
        QTRY_COMPARE(texts, QStringList { posted });
    }

    // A result that comes back by a returning URL while the window is still open closes it.
    void resultByUrlClosesTheWindow()
    {
        RootHarness app(RootHarness::SecondLaunch, payConfig(merchantKey));
        QStringList texts;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(&context, QStringLiteral("weixin_pay_result"),
            [&texts](const QVariant& object) { texts.append(object.toString()); });
        QVERIFY(ZhifuHelper::payTheMoneyUseWeChatPayWithPrepay_id(QStringLiteral("wx1")));
        QPointer<PaySheet> sheet = PaySheet::current();
        QVERIFY(sheet);
        URLOpener::shared().openURL(
            QUrl(WXApi::registeredAppId() + QStringLiteral("://pay/?ret=0&paymentToken=") + WXApi::paymentToken()));
        QTRY_COMPARE(texts, QStringList { QStringLiteral("支付成功") });
        QTRY_VERIFY(!sheet);
        QVERIFY(!PaySheet::current());
    }

    void refusedRequests_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("prepayId");
        QTest::addColumn<QString>("warning");
        QTest::newRow("& in the prepay id")
            << merchantKey << QStringLiteral("wx1&timestamp") << QStringLiteral("微信支付参数无效");
        QTest::newRow("no merchant key") << QString() << QStringLiteral("wx1") << QStringLiteral("微信支付密钥未设置");
    }

    void refusedRequests()
    {
        QFETCH(QString, key);
        QFETCH(QString, prepayId);
        QFETCH(QString, warning);
        RootHarness app(RootHarness::SecondLaunch, payConfig(key));
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
        QVERIFY(!ZhifuHelper::payTheMoneyUseWeChatPayWithPrepay_id(prepayId));
        QVERIFY(!PaySheet::current());
    }

    // The unified-order exchange, against a loopback server on a thread of its own (the send
    // blocks the calling thread).
    void unifiedOrder_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("signAnswer");
        QTest::addColumn<QString>("prepayId"); // null: none
        QTest::addColumn<qint64>("errcode");
        QTest::newRow("success") << QByteArray(
            "<return_code>SUCCESS</return_code><result_code>SUCCESS</result_code><prepay_id>wx99</prepay_id>")
                                 << true << QStringLiteral("wx99") << qint64(0);
        QTest::newRow("answer signature wrong") << QByteArray("<return_code>SUCCESS</return_code><result_code>SUCCESS</"
                                                              "result_code><prepay_id>wx99</prepay_id><sign>0</sign>")
                                                << false << QString() << qint64(1);
        QTest::newRow("error answer") << QByteArray("<return_code>FAIL</return_code><return_msg>bad</return_msg>")
                                      << false << QString() << qint64(2);
        QTest::newRow("order refused") << QByteArray(
            "<return_code>SUCCESS</return_code><result_code>FAIL</result_code>")
                                       << true << QString() << qint64(0);
    }

    void unifiedOrder()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, signAnswer);
        QFETCH(QString, prepayId);
        QFETCH(qint64, errcode);
        if (signAnswer) {
            XMLHelper reader;
            reader.startParse("<xml>\n" + answer + "\n</xml>");
            payRequsestHandler signer;
            signer.setKey(merchantKey);
            answer += "<sign>" + signer.createMd5Sign(reader.getDict()).toLatin1() + "</sign>";
        }
        QThread thread;
        thread.start();
        QObject inThread;
        inThread.moveToThread(&thread);
        LoopbackHttpServer* server = nullptr;
        QMetaObject::invokeMethod(&inThread, [&]() {
            server = new LoopbackHttpServer;
            LoopbackHttpServer::Reply reply;
            reply.contentType = "text/xml";
            reply.body = "<xml>\n" + answer + "\n</xml>";
            server->setReply(reply);
        }, Qt::BlockingQueuedConnection);

        TestHome home;
        home.writeConfig("[pay]\nweChatUnifiedOrderUrl=" + server->baseUrl().toUtf8() + "pay/unifiedorder\n");
        payRequsestHandler handler;
        handler.init(QStringLiteral("wx3f9a2c71b8e05d64"), QStringLiteral("1230045678"));
        handler.setKey(merchantKey);
        const auto got = handler.sendPrepay({ { QStringLiteral("body"), QStringLiteral("a<b") },
            { QStringLiteral("total_fee"), QStringLiteral("1") } });
        QCOMPARE(got.value_or(QString()), prepayId);
        QCOMPARE(got.has_value(), !prepayId.isNull());
        QCOMPARE(handler.getLasterrCode(), errcode);

        QByteArray posted;
        QMetaObject::invokeMethod(&inThread, [&]() {
            posted = server->requests.isEmpty() ? QByteArray() : server->requests.first().body;
            delete server;
        }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
        QVERIFY(posted.startsWith("<xml>\n<body>a&lt;b</body>\n<total_fee>1</total_fee>\n<sign>"));
        QVERIFY(posted.endsWith("</sign>\n</xml>"));
    }

    void xmlReader()
    {
        XMLHelper reader;
        reader.startParse("<root><a>1</a>\n<b><![CDATA[x&y]]></b><c>\n</c></root>");
        QCOMPARE(reader.getDict(), (QMap<QString, QString> { { QStringLiteral("a"), QStringLiteral("1") },
                                       { QStringLiteral("b"), QStringLiteral("x&y") } }));
    }
};

QTEST_MAIN(TestWeChatPay)
#include "tst_wechatpay.moc"
