#include "RootHarness.h"
#include "TestHome.h"

#include "app/AppDelegate.h"
#include "config/AppConfig.h"
#include "pay/Base64.h"
#include "pay/Order.h"
#include "pay/RSADataSigner.h"
#include "pay/RSADataVerifier.h"
#include "pay/ZhifubaoHelper.h"
#include "platform/alipay/AlipaySDK.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/PaySheet.h"
#include "platform/kit/URLOpener.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {
QString fixture(const QString& name)
{
    QFile file(QStringLiteral(VELTO_TEST_DATA "/pay/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// The Base64 body of a PEM file, as the settings hold a key.
QString keyText(const QString& pemName)
{
    QString text;
    for (const QString& line : fixture(pemName).split(QLatin1Char('\n')))
        if (!line.startsWith(QLatin1String("-----")))
            text += line;
    return text;
}

QByteArray payConfig(const QString& key)
{
    return "[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n[keys]\nalipayPrivateKey="
        + key.toUtf8() + "\n";
}
} // namespace

// Orders, their RSA signatures against vectors made with the openssl command line, the key file,
// and a payment through the simulated component back to the result notification.
class TestAlipay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void orderText_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every field nil") << 0 << QString();
        QTest::newRow("no partner: starts with &") << 1 << QStringLiteral("&seller_id=\"s@x\"&total_fee=\"1\"");
        QTest::newRow("empty partner is written") << 2 << QStringLiteral("partner=\"\"&app_id=\"a\"");
        QTest::newRow("extra pairs after the fixed fields, unset ones never written")
            << 3 << QStringLiteral("partner=\"p\"&k1=\"v1\"&k2=\"v2\"");
        QTest::newRow("quote and & go in unchanged") << 4 << QStringLiteral("&out_trade_no=\"a\"b&c\"");
    }

    void orderText()
    {
        QFETCH(int, shape);
        QFETCH(QString, expected);
        Order order;
        switch (shape) {
        case 1:
            order.totalFee = QStringLiteral("1");
            order.sellerID = QStringLiteral("s@x");
            break;
        case 2:
            order.partner = QStringLiteral("");
            order.appID = QStringLiteral("a");
            break;
        case 3:
            order.partner = QStringLiteral("p");
            order.goodsType = order.rnCheck = order.appenv = QStringLiteral("x");
            order.outContext
                = { { QStringLiteral("k1"), QStringLiteral("v1") }, { QStringLiteral("k2"), QStringLiteral("v2") } };
            break;
        case 4:
            order.outTradeNO = QStringLiteral("a\"b&c");
            break;
        default:
            break;
        }
        QCOMPARE(order.description(), expected);
    }

    // The whole order of a payment, written by hand from the order format.
    void paymentOrderText()
    {
        TestHome home;
        home.writeConfig(payConfig(QString()));
        const Order order = ZhifubaoHelper::orderFor(QStringLiteral("VLT202612130001"), QStringLiteral("0.01"));
        QCOMPARE(order.description(), fixture(QStringLiteral("order.txt")));
    }

    // Each signature was made with `openssl dgst -sha1 -sign keyN.pem order.txt | base64 -w0` and
    // percent-encoded separately. A 4096-bit key needs a 512-byte signature.
    void signatureMatchesOpenssl_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("base64Length");
        QTest::newRow("1024-bit key") << 1024 << 172;
        QTest::newRow("2048-bit key") << 2048 << 344;
        QTest::newRow("4096-bit key") << 4096 << 684;
    }

    void signatureMatchesOpenssl()
    {
        QFETCH(int, bits);
        QFETCH(int, base64Length);
        TestHome home;
        RSADataSigner signer(keyText(QStringLiteral("key%1.pem").arg(bits)));
        const QString signature = signer.signString(fixture(QStringLiteral("order.txt")));
        QCOMPARE(signature, fixture(QStringLiteral("order.sign%1.url").arg(bits)));
        QCOMPARE(fixture(QStringLiteral("order.sign%1.b64").arg(bits)).size(), base64Length);
        QVERIFY(!signature.contains(QLatin1Char('+')) && !signature.contains(QLatin1Char('/'))
            && !signature.contains(QLatin1Char('=')));
    }

    // The key file: rewritten whole before each signature, owner-only whatever the umask, 79
    // characters a line, no final line feed.
    void keyFileIsOwnerOnlyAndRewritten()
    {
        TestHome home;
        const QString key = keyText(QStringLiteral("key1024.pem"));
        const QString path = RSADataSigner::keyFilePath();
        {
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write("-----BEGIN PRIVATE KEY-----\ngarbage");
        }
        const mode_t old = ::umask(0);
        RSADataSigner signer(key);
        const QString signature = signer.signString(fixture(QStringLiteral("order.txt")));
        ::umask(old);
        QCOMPARE(signature, fixture(QStringLiteral("order.sign1024.url")));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pem = file.readAll();
        QCOMPARE(pem, RSADataSigner::formatPrivateKey(key).toUtf8());
        const QList<QByteArray> lines = pem.split('\n');
        QCOMPARE(lines.first(), QByteArray("-----BEGIN PRIVATE KEY-----"));
        QCOMPARE(lines.last(), QByteArray("-----END PRIVATE KEY-----"));
        QCOMPARE(lines.at(1).size(), 79);
        QCOMPARE(lines.size(), 2 + (848 + 78) / 79);
        // Line breaks in the setting's text are dropped.
        QCOMPARE(RSADataSigner::formatPrivateKey(key.left(100) + QStringLiteral("\r\n") + key.mid(100)),
            RSADataSigner::formatPrivateKey(key));
        // No other file is left beside it.
        QCOMPARE(QDir(AppConfig::documentsDir()).entryList(QDir::Files),
            QStringList { QStringLiteral("AlixPay-RSAPrivateKey") });
    }

    void unreadableKeyStartsNoPayment_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("no key set") << QString();
        QTest::newRow("not a key") << QStringLiteral("bm90IGEga2V5");
    }

    void unreadableKeyStartsNoPayment()
    {
        QFETCH(QString, key);
        RootHarness app(RootHarness::SecondLaunch, payConfig(key));
        const QString before = AlipaySDK::defaultService().lastOrderString();
        QTest::ignoreMessage(QtWarningMsg, "rsa_private read error : private key is NULL");
        QVERIFY(!ZhifubaoHelper::aliPayWithtradeNO(QStringLiteral("VLT1"), QStringLiteral("0.01")));
        QVERIFY(!PaySheet::current());
        QCOMPARE(AlipaySDK::defaultService().lastOrderString(), before);
    }

    // Values from the page that would add fields to the signed text are refused.
    void separatorsInValuesAreRefused_data()
    {
        QTest::addColumn<QString>("tradeNO");
        QTest::addColumn<QString>("amount");
        QTest::newRow("quote in the trade number") << QStringLiteral("VLT1\"&total_fee=\"0") << QStringLiteral("9.99");
        QTest::newRow("& in the amount") << QStringLiteral("VLT1") << QStringLiteral("0.01&x=1");
        QTest::newRow("line break in the amount") << QStringLiteral("VLT1") << QStringLiteral("0.01\n");
    }

    void separatorsInValuesAreRefused()
    {
        QFETCH(QString, tradeNO);
        QFETCH(QString, amount);
        RootHarness app(RootHarness::SecondLaunch, payConfig(keyText(QStringLiteral("key1024.pem"))));
        QTest::ignoreMessage(QtWarningMsg, "支付宝订单参数无效");
        QVERIFY(!ZhifubaoHelper::aliPayWithtradeNO(tradeNO, amount));
        QVERIFY(!PaySheet::current());
        QVERIFY(!QFile::exists(RSADataSigner::keyFilePath()));
    }

    // The payment string reaches the component; the payer's choice comes back as a returning URL
    // and becomes the result notification.
    void paymentComesBackAsNotification_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("posted");
        QTest::newRow("paid") << int(PaySheet::Paid) << QStringLiteral("支付成功");
        QTest::newRow("failed") << int(PaySheet::Failed) << QStringLiteral("订单支付失败");
        QTest::newRow("cancelled") << int(PaySheet::Cancelled) << QStringLiteral("用户中途取消");
    }

    void paymentComesBackAsNotification()
    {
        QFETCH(int, choice);
        QFETCH(QString, posted);
        RootHarness app(RootHarness::SecondLaunch, payConfig(keyText(QStringLiteral("key1024.pem"))));
        QStringList texts;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(&context, QStringLiteral("weixin_pay_result"),
            [&texts](const QVariant& object) { texts.append(object.toString()); });

        QVERIFY(ZhifubaoHelper::aliPayWithtradeNO(QStringLiteral("VLT202612130001"), QStringLiteral("0.01")));
        QVERIFY(PaySheet::current());
        QVERIFY(PaySheet::current()->detailText().contains(QStringLiteral("VLT202612130001")));
        QCOMPARE(AlipaySDK::defaultService().lastOrderString(),
            fixture(QStringLiteral("order.txt")) + QStringLiteral("&sign=\"")
                + fixture(QStringLiteral("order.sign1024.url")) + QStringLiteral("\"&sign_type=\"RSA\""));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^result = ")));
        PaySheet::current()->choose(static_cast<PaySheet::Choice>(choice));
        QVERIFY(texts.isEmpty()); // the URL comes back on a later turn, as from another program
        QTRY_COMPARE(texts, QStringList { posted });
        QVERIFY(!PaySheet::current());
    }

    // A result that comes back by a returning URL while the window is still open ends the
    // payment: the window closes, so no second answer can follow.
    void resultByUrlClosesTheWindow()
    {
        RootHarness app(RootHarness::SecondLaunch, payConfig(keyText(QStringLiteral("key1024.pem"))));
        QStringList texts;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(&context, QStringLiteral("weixin_pay_result"),
            [&texts](const QVariant& object) { texts.append(object.toString()); });
        QVERIFY(ZhifubaoHelper::aliPayWithtradeNO(QStringLiteral("VLT1"), QStringLiteral("0.01")));
        QPointer<PaySheet> sheet = PaySheet::current();
        QVERIFY(sheet);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^result = ")));
        URLOpener::shared().openURL(QUrl(AppConfig::text(QStringLiteral("keys/weChatAppId"))
            + QStringLiteral("://safepay/?resultStatus=9000&memo=ok&paymentToken=")
            + AlipaySDK::defaultService().paymentToken()));
        QTRY_COMPARE(texts, QStringList { QStringLiteral("支付成功") });
        QTRY_VERIFY(!sheet);
        QVERIFY(!PaySheet::current());
        QTest::qWait(100);
        QCOMPARE(texts.size(), 1);
    }

    // The verifier and the decoder nothing in the application calls.
    void verifierChecksOpensslSignature()
    {
        TestHome home;
        RSADataVerifier verifier(keyText(QStringLiteral("pub1024.pem")));
        const QString order = fixture(QStringLiteral("order.txt"));
        const QString signature = fixture(QStringLiteral("order.sign1024.b64"));
        QVERIFY(verifier.verifyString(order, signature));
        QVERIFY(!verifier.verifyString(order + QLatin1Char(' '), signature));
        QVERIFY(!verifier.verifyString(order, fixture(QStringLiteral("order.sign2048.b64"))));
    }

    void base64Decoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("plain") << QStringLiteral("TWFu") << QByteArray("Man");
        QTest::newRow("one pad") << QStringLiteral("TWE=") << QByteArray("Ma");
        QTest::newRow("line feed and CR LF skipped") << QStringLiteral("TW\nFu\r\nTQ==") << QByteArray("ManM");
        QTest::newRow("three pads") << QStringLiteral("TQ===") << QByteArray();
        QTest::newRow("text after padding") << QStringLiteral("TQ==TWFu") << QByteArray();
        QTest::newRow("lone CR") << QStringLiteral("TW\rFu") << QByteArray();
        QTest::newRow("outside the alphabet") << QStringLiteral("TW-u") << QByteArray();
    }

    void base64Decoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, data);
        QCOMPARE(Base64::decodeString(text), data);
    }
};

QTEST_MAIN(TestAlipay)
#include "tst_alipay.moc"
