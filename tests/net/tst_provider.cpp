#include "LoopbackHttpServer.h"
#include "TestHome.h"

#include "net/Provider.h"
#include "platform/kit/Reachability.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

struct Answer {
    NetRequestPtr task;
    qint64 code;
    QByteArray body;
    bool hasBody;
};

class Recorder : public ProviderDelegate {
public:
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override
    {
        const auto* body = std::any_cast<QByteArray>(&result);
        answers.append(Answer { task, responseCode, body ? *body : QByteArray(), body != nullptr });
    }
    QList<Answer> answers;
};

NetRequestPtr makeTask(const QString& url, bool isPost = false)
{
    auto task = std::make_shared<NetRequestObj>();
    task->url = url;
    task->isPostRequest = isPost;
    return task;
}

} // namespace

class TestProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { home = std::make_unique<TestHome>(); }
    void cleanup() { Reachability::setShared(nullptr); }

    void requestShapes_data()
    {
        QTest::addColumn<bool>("isPost");
        QTest::addColumn<QString>("postData");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("GET") << false << QString() << QByteArray("GET") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("form POST") << false << QStringLiteral("imei=abc&content=%E5%A5%BD") << QByteArray("POST")
                                   << QByteArray("application/x-www-form-urlencoded") << QByteArray()
                                   << QByteArray("imei=abc&content=%E5%A5%BD");
        QTest::newRow("JSON POST without body")
            << true << QString() << QByteArray("POST") << QByteArray("application/json; charset=utf-8")
            << QByteArray("application/json") << QByteArray();
        QTest::newRow("JSON POST with body in UTF-8")
            << true << QStringLiteral("{\"a\": \"沈阳\"}") << QByteArray("POST")
            << QByteArray("application/json; charset=utf-8") << QByteArray("application/json")
            << QStringLiteral("{\"a\": \"沈阳\"}").toUtf8();
    }
    void requestShapes()
    {
        QFETCH(bool, isPost);
        QFETCH(QString, postData);
        LoopbackHttpServer server;
        server.setReply({ 200, "{\"status\":200}" });
        Recorder recorder;
        Provider provider;
        provider.setProviderDelegate(&recorder);
        const auto task = makeTask(server.baseUrl() + QStringLiteral("bus/summary?lid=7"), isPost);
        provider.getDataFromNet(task, postData, false);
        QTRY_COMPARE(recorder.answers.size(), 1);

        QCOMPARE(server.requests.size(), 1);
        const auto& request = server.requests.first();
        QTEST(request.method, "method");
        QCOMPARE(request.target, QByteArray("/bus/summary?lid=7"));
        QTEST(request.headers.value("content-type"), "contentType");
        QFETCH(QByteArray, accept);
        if (!accept.isEmpty())
            QCOMPARE(request.headers.value("accept"), accept);
        QTEST(request.body, "body");
        QCOMPARE(recorder.answers.first().task, task);
        QCOMPARE(recorder.answers.first().code, 0);
        QCOMPARE(recorder.answers.first().body, QByteArray("{\"status\":200}"));
        QCOMPARE(provider.openTaskCount(), 0);
    }

    // Any completed exchange is code 0 with the body that came; the parser decides.
    void completedExchangesAnswerZero_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("500 with an HTML page") << 500 << QByteArray("<html><body>Internal Server Error</body></html>");
        QTest::newRow("200 with an empty body") << 200 << QByteArray();
        QTest::newRow("404") << 404 << QByteArray("not here");
        QTest::newRow("400") << 400 << QByteArray("{\"status\":400}");
        QTest::newRow("407") << 407 << QByteArray("proxy says no");
        QTest::newRow("418") << 418 << QByteArray("teapot");
    }
    void completedExchangesAnswerZero()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LoopbackHttpServer server;
        server.setReply({ status, body, "text/html" });
        Recorder recorder;
        Provider provider;
        provider.setProviderDelegate(&recorder);
        provider.getDataFromNet(makeTask(server.baseUrl() + QStringLiteral("x")));
        QTRY_COMPARE(recorder.answers.size(), 1);
        QCOMPARE(recorder.answers.first().code, 0);
        QVERIFY(recorder.answers.first().hasBody);
        QCOMPARE(recorder.answers.first().body, body);
    }

    void offlineWithCheckAnswersAtOnce()
    {
        LoopbackHttpServer server;
        FixedReachability offline(0);
        Reachability::setShared(&offline);
        Recorder recorder;
        Provider provider;
        provider.setProviderDelegate(&recorder);
        provider.getDataFromNet(makeTask(server.baseUrl() + QStringLiteral("x")));
        // Before the entry point returned, and nothing left open or sent.
        QCOMPARE(recorder.answers.size(), 1);
        QCOMPARE(recorder.answers.first().code, 1);
        QVERIFY(!recorder.answers.first().hasBody);
        QCOMPARE(provider.openTaskCount(), 0);
        QTest::qWait(50);
        QCOMPARE(server.requests.size(), 0);
    }

    void offlineWithoutCheckSendsAndFailsLater()
    {
        LoopbackHttpServer server;
        LoopbackHttpServer::Reply drop;
        drop.drop = true;
        server.setReply(drop);
        FixedReachability offline(0);
        Reachability::setShared(&offline);
        Recorder recorder;
        Provider provider;
        provider.setProviderDelegate(&recorder);
        provider.getDataFromNet(makeTask(server.baseUrl() + QStringLiteral("x")), false);
        QCOMPARE(recorder.answers.size(), 0);
        QCOMPARE(provider.openTaskCount(), 1);
        QTest::ignoreMessage(QtWarningMsg, "-----------------didFailWithError------------------");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^-----------.+"));
        QTRY_COMPARE(recorder.answers.size(), 1);
        QVERIFY(server.requests.size() >= 1);
        QCOMPARE(recorder.answers.first().code, 1);
        QCOMPARE(provider.openTaskCount(), 0);
    }

    void failuresAnswerOne_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("not a web address") << QStringLiteral("bus summary") << true;
        QTest::newRow("no host") << QStringLiteral("http:///bus/summary") << true;
        QTest::newRow("refused port") << QStringLiteral("http://127.0.0.1:1/bus/summary") << false;
    }
    void failuresAnswerOne()
    {
        QFETCH(QString, url);
        QFETCH(bool, atOnce);
        Recorder recorder;
        Provider provider;
        provider.setProviderDelegate(&recorder);
        if (!atOnce) {
            QTest::ignoreMessage(QtWarningMsg, "-----------------didFailWithError------------------");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^-----------.+"));
        }
        provider.getDataFromNet(makeTask(url));
        if (atOnce)
            QCOMPARE(recorder.answers.size(), 1);
        QTRY_COMPARE(recorder.answers.size(), 1);
        QCOMPARE(recorder.answers.first().code, 1);
        QCOMPARE(provider.openTaskCount(), 0);
    }

    void timeOutAnswersOne()
    {
        LoopbackHttpServer server;
        LoopbackHttpServer::Reply slow { 200, "{}" };
        slow.delayMs = 2000;
        server.setReply(slow);
        Recorder recorder;
        Provider provider;
        provider.setTimeoutMs(200);
        provider.setProviderDelegate(&recorder);
        QTest::ignoreMessage(QtWarningMsg, "-----------------didFailWithError------------------");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^-----------.+"));
        provider.getDataFromNet(makeTask(server.baseUrl() + QStringLiteral("slow")));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.answers.size(), 1, 1500);
        QCOMPARE(recorder.answers.first().code, 1);
    }

    // Two calls in flight on one client, answered in the opposite order: each keeps its own body.
    void overlappingCallsKeepTheirBodies()
    {
        LoopbackHttpServer server;
        server.setReplier([](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Reply reply { 200, "body of " + request.target };
            reply.delayMs = request.target.endsWith("first") ? 300 : 10;
            return reply;
        });
        Recorder recorder;
        Provider provider;
        provider.setProviderDelegate(&recorder);
        const auto first = makeTask(server.baseUrl() + QStringLiteral("first"));
        const auto second = makeTask(server.baseUrl() + QStringLiteral("second"));
        provider.getDataFromNet(first);
        provider.getDataFromNet(second);
        QCOMPARE(provider.openTaskCount(), 2);
        QTRY_COMPARE(recorder.answers.size(), 2);
        for (const Answer& answer : recorder.answers) {
            QCOMPARE(answer.code, 0);
            QCOMPARE(answer.body, answer.task == first ? QByteArray("body of /first") : QByteArray("body of /second"));
        }
    }

    void releasedDelegateGetsNothing()
    {
        LoopbackHttpServer server;
        LoopbackHttpServer::Reply slow { 200, "{}" };
        slow.delayMs = 100;
        server.setReply(slow);
        Provider provider;
        {
            auto recorder = std::make_unique<Recorder>();
            provider.setProviderDelegate(recorder.get());
            provider.getDataFromNet(makeTask(server.baseUrl() + QStringLiteral("x")));
        } // the delegate goes away with the request in flight
        QVERIFY(provider.providerDelegate() == nullptr);
        QTRY_COMPARE(provider.openTaskCount(), 0);
        QCOMPARE(server.requests.size(), 1);
    }

    void releasedClientAnswersNobody()
    {
        QTcpServer server; // takes the request and never answers
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Recorder recorder;
        QTcpSocket* peer = nullptr;
        {
            Provider provider;
            provider.setProviderDelegate(&recorder);
            provider.getDataFromNet(makeTask(QStringLiteral("http://127.0.0.1:%1/x").arg(server.serverPort())));
            QTRY_VERIFY(server.hasPendingConnections());
            peer = server.nextPendingConnection();
            QTRY_VERIFY(peer->bytesAvailable() > 0);
        }
        // The exchange ends with the client, not on a later turn of the event loop (at exit there
        // is none): its connection is closed before this thread runs its events again.
        QVERIFY(peer->waitForDisconnected(2000) || peer->state() == QAbstractSocket::UnconnectedState);
        QTest::qWait(300);
        QCOMPARE(recorder.answers.size(), 0);
    }

private:
    std::unique_ptr<TestHome> home;
};

QTEST_GUILESS_MAIN(TestProvider)
#include "tst_provider.moc"
