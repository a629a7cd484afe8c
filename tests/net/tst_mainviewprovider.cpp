/*
 * Tests that MainViewProvider posts each named function to the business server and hands the
 * decrypted answer to the matching delegate method. Each test points a TestHome config at a
 * LoopbackHttpServer, sets the server's canned reply, and runs a provider with a Recorder as its
 * delegate. It then checks both the request the server saw and the calls the Recorder logged.
 * Replies are wrapped the way the server wraps them, DES-encrypted under a key, and request bodies
 * are read back by decrypting their "interParams".
 */
#include "LoopbackHttpServer.h"
#include "TestHome.h"

#include "net/BusinessEnvelope.h"
#include "net/GetUrlHelper.h"
#include "net/MainViewProvider.h"
#include "platform/kit/Reachability.h"

#include <QtTest>

namespace {

// Key used by envelope and decryptParams; the tests expect the provider to use it whenever the
// config written in init names no envelopeKey.
const QString kKey = QStringLiteral("kpt-transfer-routine");

// One delegate call as logged; request is filled only by loginData and stays null for every other
// method.
struct Call {
    QString method;
    QVariant data;
    NetRequestPtr request;
};

// Delegate that logs every call in arrival order, so tests can count calls and check which method
// got which data.
class Recorder : public MainViewProviderDelegate {
public:
    void weatherData(const QVariant& d) override { calls.append({ QStringLiteral("weatherData"), d, {} }); }
    void bussinessSummaryData(const QVariant& d) override
    {
        calls.append({ QStringLiteral("bussinessSummaryData"), d, {} });
    }
    void bussinessSummaryInfoImageLinkData(const QVariant& d) override
    {
        calls.append({ QStringLiteral("bussinessSummaryInfoImageLinkData"), d, {} });
    }
    // The only method that also receives the request, which lets tests check its functionName, or
    // that it is null on failure.
    void loginData(const QVariant& d, const NetRequestPtr& r) override
    {
        calls.append({ QStringLiteral("loginData"), d, r });
    }
    void registerData(const QVariant& d) override { calls.append({ QStringLiteral("registerData"), d, {} }); }
    void getVerifyCodeData(const QVariant& d) override { calls.append({ QStringLiteral("getVerifyCodeData"), d, {} }); }
    void validVerifyCodeData(const QVariant& d) override
    {
        calls.append({ QStringLiteral("validVerifyCodeData"), d, {} });
    }
    void loginTeuhuijingxuan(const QVariant& d) override
    {
        calls.append({ QStringLiteral("loginTeuhuijingxuan"), d, {} });
    }
    void recordUnAssociatorInfoAndOpenFlow(const QVariant& d) override
    {
        calls.append({ QStringLiteral("recordUnAssociatorInfoAndOpenFlow"), d, {} });
    }
    void resetPassword(const QVariant& d) override { calls.append({ QStringLiteral("resetPassword"), d, {} }); }
    void automaticLogin(const QVariant& d) override { calls.append({ QStringLiteral("automaticLogin"), d, {} }); }
    // Filled from the event loop as answers arrive, so tests wait on its size with QTRY_COMPARE
    // rather than comparing at once.
    QList<Call> calls;
};

// Builds a reply body shaped like the server's: {"interResult": "<cipher>"}. Passing a key other
// than the provider's gives a reply it cannot decrypt, as the "other key" row needs.
QByteArray envelope(const QByteArray& replyJson, const QString& key = kKey)
{
    return "{\n  \"interResult\" : \"" + BusinessEnvelope::encryptUseDES(QString::fromUtf8(replyJson), key).toLatin1()
        + "\"\n}";
}

// Reads "interParams" from a request's JSON body and decrypts it, so a test can compare the text
// the provider encrypted.
QString decryptParams(const QByteArray& body, const QString& key = kKey)
{
    const QString cipher = QJsonDocument::fromJson(body).object().value(QStringLiteral("interParams")).toString();
    return BusinessEnvelope::decryptUseDES(cipher, key);
}

} // namespace

class TestMainViewProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A fresh home and server for every test function and data row; the config sends the
    // provider's businessBase to the loopback server.
    void init()
    {
        home = std::make_unique<TestHome>();
        server = std::make_unique<LoopbackHttpServer>();
        home->writeConfig("[servers]\nbusinessBase=" + server->baseUrl().toUtf8() + "\n");
    }
    // Clears the shared reachability first, so a stub that offline installed and then destroyed is
    // not used by later tests.
    void cleanup()
    {
        Reachability::setShared(nullptr);
        server.reset();
        home.reset();
    }

    // Each function's answer goes to its method, with "retData" or the whole reply.
    void answerRouting_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("whole");
        // whole false: the delegate gets only the reply's retData; true: it gets the whole reply
        // map.
        QTest::newRow("getBusinessSummaryInfo") << "getBusinessSummaryInfo" << "bussinessSummaryData" << false;
        QTest::newRow("getBusinessSummaryInfoImageLink")
            << "getBusinessSummaryInfoImageLink" << "bussinessSummaryInfoImageLinkData" << false;
        QTest::newRow("loginTeuhuijingxuan") << "loginTeuhuijingxuan" << "loginTeuhuijingxuan" << false;
        QTest::newRow("automaticLogin") << "automaticLogin" << "automaticLogin" << true;
        QTest::newRow("sendVerifyCode") << "sendVerifyCode" << "getVerifyCodeData" << true;
        QTest::newRow("validVerifyCode") << "validVerifyCode" << "validVerifyCodeData" << true;
        QTest::newRow("register") << "register" << "registerData" << true;
        QTest::newRow("resetPassword") << "resetPassword" << "resetPassword" << true;
        QTest::newRow("recordUnAssociatorInfoAndOpenFlow")
            << "recordUnAssociatorInfoAndOpenFlow" << "recordUnAssociatorInfoAndOpenFlow" << true;
        QTest::newRow("login") << "login" << "loginData" << true;
    }
    void answerRouting()
    {
        QFETCH(QString, function);
        QFETCH(QString, method);
        QFETCH(bool, whole);
        // The reply carries both retData {"k":…} and top-level rltMsg and verifyResult, so the
        // checks below can tell which of the two shapes was delivered.
        server->setReply(
            { 200, envelope("{\"result\":1,\"rltMsg\":\"成功\",\"retData\":{\"k\":\"沈阳\"},\"verifyResult\":1}") });
        Recorder recorder;
        MainViewProvider provider;
        provider.setDelegate(&recorder);
        const QVariantMap params { { QStringLiteral("phone"), QStringLiteral("13800000000") } };
        // The provider's own serializer builds the text, so the decrypted body can be compared
        // with it exactly.
        const QString paramText = MainViewProvider::dictionaryTOjsonString(params);
        provider.requestInformationWithInterParam(paramText, function);
        QTRY_COMPARE(recorder.calls.size(), 1);

        const auto& request = server->requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        // The path is the fixed interface prefix plus the function name, e.g. "login" gives
        // …/Interface4Client/login.json.
        QCOMPARE(QString::fromLatin1(request.target),
            QStringLiteral("/vltBusinessServer/project/interfaces/Interface4Client/") + function
                + QStringLiteral(".json"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(decryptParams(request.body), paramText);

        const Call& call = recorder.calls.first();
        QCOMPARE(call.method, method);
        if (whole) {
            QCOMPARE(call.data.toMap().value(QStringLiteral("rltMsg")).toString(), QStringLiteral("成功"));
            QCOMPARE(call.data.toMap().value(QStringLiteral("verifyResult")).toInt(), 1);
        } else {
            QCOMPARE(call.data.toMap().value(QStringLiteral("k")).toString(), QStringLiteral("沈阳"));
        }
        // For login the request handed back must be the one sent for this function.
        if (method == QLatin1String("loginData"))
            QCOMPARE(call.request->functionName, QStringLiteral("login"));
    }

    // Weather is posted with no body and an Accept header; its retData map reaches weatherData.
    void weatherGoesWithoutBody()
    {
        server->setReply({ 200, envelope("{\"result\":1,\"rltMsg\":\"\",\"retData\":{\"weather\":\"晴\"}}") });
        Recorder recorder;
        MainViewProvider provider;
        provider.setDelegate(&recorder);
        provider.requestWeather();
        QTRY_COMPARE(recorder.calls.size(), 1);
        const auto& request = server->requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.target.endsWith("/getCurWeather.json"));
        QCOMPARE(request.headers.value("accept"), QByteArray("application/json"));
        QVERIFY(request.body.isEmpty());
        QCOMPARE(recorder.calls.first().data.toMap().value(QStringLiteral("weather")).toString(), QStringLiteral("晴"));
    }

    // Failed calls reach the method with nil; the launch record gets no call.
    void failedCallsGiveNil_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("calls");
        // Last column: the number of delegate calls expected. Rows with 0 expect silence: a failed
        // launch record and an unknown function.
        QTest::newRow("weather without retData")
            << "getCurWeather" << 200 << envelope("{\"result\":1,\"rltMsg\":\"x\"}") << 1;
        QTest::newRow("rltMsg but no result") << "automaticLogin" << 200 << envelope("{\"rltMsg\":\"x\"}") << 1;
        QTest::newRow("server error page") << "register" << 500 << QByteArray("<html>error</html>") << 1;
        QTest::newRow("empty body") << "resetPassword" << 200 << QByteArray() << 1;
        QTest::newRow("other key") << "sendVerifyCode" << 200 << envelope("{\"result\":1}", QStringLiteral("wrongkey"))
                                   << 1;
        // A bare "{}" has no interResult, so nothing can be decrypted.
        QTest::newRow("login failure") << "login" << 200 << QByteArray("{}") << 1;
        QTest::newRow("launch record failure") << "recordUnAssociatorInfoAndOpenFlow" << 500 << QByteArray() << 0;
        QTest::newRow("unknown function") << "noSuchFunction" << 200 << envelope("{\"result\":1}") << 0;
    }
    void failedCallsGiveNil()
    {
        QFETCH(QString, function);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, calls);
        server->setReply({ status, body });
        Recorder recorder;
        MainViewProvider provider;
        provider.setDelegate(&recorder);
        // Weather has its own entry point and takes no parameter text.
        if (function == QLatin1String("getCurWeather"))
            provider.requestWeather();
        else
            provider.requestInformationWithInterParam(QStringLiteral("{}"), function);
        // First wait for the request to arrive, then for the exchange to close; only after that is
        // the call count final. A missing call cannot be waited for directly.
        QTRY_COMPARE(server->requests.size(), 1);
        // The exchange closes as its answer is handed on: whatever the answer gives has come.
        QTRY_COMPARE(provider.client().openTaskCount(), 0);
        QCOMPARE(recorder.calls.size(), calls);
        if (calls) {
            // Nil here means an invalid QVariant and a null request.
            QVERIFY(!recorder.calls.first().data.isValid());
            QVERIFY(!recorder.calls.first().request);
        }
    }

    // A reply of more than 1024 bytes of cipher is read whole.
    void longReplyIsRead()
    {
        QVariantList rows;
        // Sixty rows with non-ASCII titles push the cipher past 1100 bytes; the check below makes
        // sure the reply really exceeds 1024 bytes.
        for (int i = 0; i < 60; ++i)
            rows.append(QVariantMap {
                { QStringLiteral("id"), i }, { QStringLiteral("title"), QStringLiteral("活动 %1").arg(i) } });
        const QByteArray reply = QJsonDocument::fromVariant(
            QVariantMap { { QStringLiteral("result"), 1 }, { QStringLiteral("rltMsg"), QString() },
                { QStringLiteral("retData"),
                    rows } }).toJson();
        QVERIFY(
            QByteArray::fromBase64(BusinessEnvelope::encryptUseDES(QString::fromUtf8(reply), kKey).toLatin1()).size()
            > 1100);
        server->setReply({ 200, envelope(reply) });
        Recorder recorder;
        MainViewProvider provider;
        provider.setDelegate(&recorder);
        provider.requestInformationWithInterParam(QStringLiteral("{}"), QStringLiteral("getBusinessSummaryInfo"));
        QTRY_COMPARE(recorder.calls.size(), 1);
        QCOMPARE(recorder.calls.first().data.toList().size(), 60);
    }

    void offline()
    {
        // Reachability 0 means not reachable; the provider reads it through the shared instance
        // until cleanup resets it.
        FixedReachability offline(0);
        Reachability::setShared(&offline);
        server->setReply({ 200, envelope("{\"result\":1}") });
        Recorder recorder;
        MainViewProvider provider;
        provider.setDelegate(&recorder);
        // With the reachability check: nil before the call returns, nothing sent.
        provider.requestInformationWithInterParam(QStringLiteral("{}"), QStringLiteral("getBusinessSummaryInfo"));
        // Compared without waiting: the nil answer is delivered before the request call returns.
        QCOMPARE(recorder.calls.size(), 1);
        QVERIFY(!recorder.calls.first().data.isValid());
        // The info variant skips the check and goes out.
        provider.requestInformationWithInterParam(QStringLiteral("{}"), nullptr, QStringLiteral("automaticLogin"));
        QCOMPARE(recorder.calls.size(), 1);
        QTRY_COMPARE(recorder.calls.size(), 2);
        // Only the second call reached the server.
        QCOMPARE(server->requests.size(), 1);
    }

    // A parameter text that cannot be encrypted fails the call instead of sending.
    void unencryptableParamsAreNotSent()
    {
        Recorder recorder;
        MainViewProvider provider;
        provider.setDelegate(&recorder);
        // The empty parameter text cannot be encrypted; the test expects this warning to be
        // logged.
        QTest::ignoreMessage(QtWarningMsg, "DES加密失败");
        provider.requestInformationWithInterParam(QString(), QStringLiteral("automaticLogin"));
        // The failure reaches the delegate synchronously, naming the requested method.
        QCOMPARE(recorder.calls.size(), 1);
        QCOMPARE(recorder.calls.first().method, QStringLiteral("automaticLogin"));
        QVERIFY(!recorder.calls.first().data.isValid());
        QCOMPARE(provider.client().openTaskCount(), 0); // no exchange, so nothing can reach the server
        QCOMPARE(server->requests.size(), 0);
    }

    void keyComesFromTheSettings()
    {
        // Rewritten before the provider is built, so the provider reads this key instead of kKey.
        home->writeConfig(
            "[servers]\nbusinessBase=" + server->baseUrl().toUtf8() + "\n[keys]\nenvelopeKey=other-key-8bytes\n");
        const QString other = QStringLiteral("other-key-8bytes");
        server->setReply({ 200, envelope("{\"result\":1,\"retData\":\"ok\"}", other) });
        Recorder recorder;
        MainViewProvider provider;
        provider.setDelegate(&recorder);
        provider.requestInformationWithInterParam(QStringLiteral("{\"a\":1}"), QStringLiteral("loginTeuhuijingxuan"));
        QTRY_COMPARE(recorder.calls.size(), 1);
        QCOMPARE(decryptParams(server->requests.first().body, other), QStringLiteral("{\"a\":1}"));
        // retData is a plain string here, so the delegate gets a string rather than a map.
        QCOMPARE(recorder.calls.first().data.toString(), QStringLiteral("ok"));
    }

    // GetUrlHelper posts a parameter map and passes the answer to a callback instead of a
    // delegate.
    void getUrlHelper()
    {
        server->setReply({ 200, envelope("{\"result\":1,\"retData\":\"http://127.0.0.1/activity\"}") });
        QList<QVariant> answers;
        {
            GetUrlHelper helper;
            helper.giveMeDict(QVariantMap { { QStringLiteral("moduleCode"), QStringLiteral("activity") },
                                  { QStringLiteral("typeCode"), QStringLiteral("urlAddress") } },
                QStringLiteral("getBusinessSummaryLinkUrl"),
                [&answers](const QVariant& data) { answers.append(data); });
        } // released at once: the call goes on
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers.first().toString(), QStringLiteral("http://127.0.0.1/activity"));
        const auto& request = server->requests.first();
        QVERIFY(request.target.endsWith("Interface4Client/getBusinessSummaryLinkUrl.json"));
        // Parses the decrypted parameter text back into a map to check the sent fields.
        const QVariantMap params = MainViewProvider::dictionaryWithJsonString(decryptParams(request.body)).toMap();
        QCOMPARE(params.value(QStringLiteral("typeCode")).toString(), QStringLiteral("urlAddress"));

        // Unreadable data: the block gets nil. No data at all: no call.
        server->setReply({ 200, "garbage" });
        GetUrlHelper().giveMeDict(QVariantMap(), QStringLiteral("getBusinessSummaryLinkUrl"),
            [&answers](const QVariant& data) { answers.append(data); });
        QTRY_COMPARE(answers.size(), 2);
        QVERIFY(!answers.last().isValid());
        // With drop set, no usable reply comes back; the callback must not be called at all.
        LoopbackHttpServer::Reply drop;
        drop.drop = true;
        server->setReply(drop);
        GetUrlHelper().giveMeDict(QVariantMap(), QStringLiteral("getBusinessSummaryLinkUrl"),
            [&answers](const QVariant& data) { answers.append(data); });
        // Waits until the third request has reached the server, then gives a late callback 200 ms
        // to show up before checking that none came.
        QTRY_VERIFY(server->requests.size() >= 3);
        QTest::qWait(200);
        QCOMPARE(answers.size(), 2);
    }

private:
    // Owned through unique_ptr so init and cleanup can rebuild them around every test.
    std::unique_ptr<TestHome> home;
    std::unique_ptr<LoopbackHttpServer> server;
};

// Runs under QCoreApplication; the provider only needs an event loop, not a GUI.
QTEST_GUILESS_MAIN(TestMainViewProvider)
#include "tst_mainviewprovider.moc"
