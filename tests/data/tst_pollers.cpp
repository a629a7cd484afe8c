/*
 * Drives the three polling providers against a local HTTP server and checks, through one recording
 * delegate, when they send requests, which address they build and what they pass on. Each test
 * gets a fresh TestHome whose config points the bus-data base at the server. The default replier,
 * busData, copies request parameters into the JSON body, so a delivered result can be matched to
 * the request that caused it. Timing checks use QTRY macros and qWait multiples of kInterval, so
 * they depend on the interval each poller is given. cleanup clears any shared Reachability before
 * the server and home are destroyed.
 */
#include "LoopbackHttpServer.h"
#include "TestHome.h"

#include "data/BuslistTrackProvider.h"
#include "data/RealbusTrackProvider.h"
#include "data/SummaryTrackProvider.h"
#include "platform/kit/Reachability.h"

#include <QtTest>

namespace {

// Waits below are multiples of this value: three or four intervals leave room for several polls,
// so a request count that stays the same across such a window shows that polling has stopped.
constexpr int kInterval = 60; // ms between an answer and the next question in these tests

// Implements all three delegate interfaces and only appends each callback's argument to a list, so
// tests can read the order and count of deliveries. onReal, when set, lets a test act on the
// poller from inside its own result callback.
class Recorder : public RealbusTrackDelegate, public SummaryTrackDelegate, public BuslistTrackDelegate {
public:
    void onRealBusTrackResult(const RealbusResult& result) override
    {
        // The result is stored before onReal runs, so a callback that stops or destroys the poller
        // still leaves this result counted; releasedFromItsOwnCallback expects exactly one.
        realbus.append(result);
        if (onReal)
            onReal();
    }
    // Keeps the failures-in-a-row argument of each call, so tests can check the sequence 1, 2, 3
    // and its reset to 1 after a good answer.
    void onRealBusTrackFailed(int failedInRow) override { realbusFailures.append(failedInRow); }
    void onSummaryTrackResult(const SummaryInfo& info) override { summaries.append(info); }
    void onBusListTrackResult(const QList<BusInfo>& lines) override { buslists.append(lines); }
    QList<RealbusResult> realbus;
    QList<int> realbusFailures;
    QList<SummaryInfo> summaries;
    QList<QList<BusInfo>> buslists;
    std::function<void()> onReal;
};

// Answers like the bus-data server: the station id of a real-time request comes back as the bus id,
// the "r" of a line-list request as the line name.
LoopbackHttpServer::Reply busData(const LoopbackHttpServer::Request& request)
{
    // The target is a path plus query with no host; QUrl reads it as a relative URL, so path() and
    // the query items come out separately.
    const QUrlQuery query(QUrl(QString::fromLatin1(request.target)));
    const QString path = QUrl(QString::fromLatin1(request.target)).path();
    LoopbackHttpServer::Reply reply;
    // For /bus/station/query?lid=L12&sid=s1&num=3 the body holds one line with uid L12 and one bus
    // whose busId is s1, so the tests can check both ids in the delivered result. Any other path
    // gets a 404.
    if (path == QLatin1String("/bus/station/query"))
        reply.body = "{\"status\":200,\"lines\":[{\"uid\":\"" + query.queryItemValue("lid").toUtf8()
            + "\",\"list\":[{\"busId\":\"" + query.queryItemValue("sid").toUtf8() + "\",\"cost\":3}]}]}";
    else if (path == QLatin1String("/bus/station/pass"))
        reply.body = "{\"status\":200,\"rows\":[{\"name\":\"r" + query.queryItemValue("r").toUtf8() + "\"}]}";
    else if (path == QLatin1String("/bus/summary"))
        reply.body = "{\"access\":41,\"active\":7}";
    else
        reply.status = 404;
    return reply;
}

// A substring match on the raw target: "sid=new" counts every request for station new, wherever
// the pair sits in the query.
int countRequests(const LoopbackHttpServer& server, const QByteArray& part)
{
    int count = 0;
    for (const auto& request : server.requests)
        count += request.target.contains(part) ? 1 : 0;
    return count;
}

} // namespace

// Each test builds its own poller on the stack or heap, so no poller outlives the server and home
// that init creates.
class TestPollers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test, so each one starts with an empty request log, the busData replier
    // and a config naming this server, all set up before any poller exists.
    void init()
    {
        home = std::make_unique<TestHome>();
        server = std::make_unique<LoopbackHttpServer>();
        server->setReplier(busData);
        home->writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\n");
    }
    // The shared Reachability is cleared first, because a test that ends early on a failed check
    // could leave it pointing at that test's local FixedReachability.
    void cleanup()
    {
        Reachability::setShared(nullptr);
        server.reset();
        home.reset();
    }

    // A start needs both a bus uid and a station uid. A second start for the address already being
    // tracked returns true but sends nothing more. After a stop, no request is sent until the next
    // start.
    void realbusStartsOncePerAddress()
    {
        Recorder recorder;
        RealbusTrackProvider poller;
        poller.setTrackInterval(kInterval);
        poller.setDelegate(&recorder);
        QVERIFY(!poller.startTrackBusline()); // no ids yet
        poller.setBusUid(QStringLiteral("L12"));
        QVERIFY(!poller.startTrackBusline());
        poller.setStationUid(QStringLiteral("s1"));
        QVERIFY(poller.startTrackBusline());
        // Returns true again, yet the single request checked below shows that it did not send a
        // second one.
        QVERIFY(poller.startTrackBusline());
        QTRY_COMPARE(recorder.realbus.size(), 1);
        QCOMPARE(server->requests.size(), 1);
        QCOMPARE(server->requests.first().target, QByteArray("/bus/station/query?lid=L12&sid=s1&num=3"));
        QCOMPARE(recorder.realbus.first().sid, QStringLiteral("s1"));
        QCOMPARE(recorder.realbus.first().uid, QStringLiteral("L12"));
        // Asked again one interval after each answer.
        QTRY_VERIFY(recorder.realbus.size() >= 3);

        poller.stopTrackBusline();
        // A stopped poller reports a null task URL.
        QVERIFY(poller.getTaskUrl().isNull());
        // The first window lets an answer that was in flight at the stop arrive; only the second
        // window must add no request.
        QTest::qWait(3 * kInterval);
        const qsizetype stopped = server->requests.size();
        QTest::qWait(3 * kInterval);
        QCOMPARE(server->requests.size(), stopped);
        // The restart sends at once and does not wait an interval, as the next check expects
        // exactly one more request.
        QVERIFY(poller.startTrackBusline()); // at once after a stop
        QTRY_COMPARE(server->requests.size(), stopped + 1);
    }

    // A null guid and an empty guid build the same address; only a non-empty guid adds &id=. The
    // busline number becomes num, so 1 gives num=1.
    void realbusAddress_data()
    {
        QTest::addColumn<QString>("guid");
        QTest::addColumn<int>("buslineNum");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("no guid") << QString() << 3 << QByteArray("/bus/station/query?lid=L1&sid=ab&num=3");
        QTest::newRow("empty guid") << QStringLiteral("") << 3 << QByteArray("/bus/station/query?lid=L1&sid=ab&num=3");
        QTest::newRow("guid") << QStringLiteral("G7") << 3
                              << QByteArray("/bus/station/query?lid=L1&sid=ab&num=3&id=G7");
        QTest::newRow("alarm tracker") << QString() << 1 << QByteArray("/bus/station/query?lid=L1&sid=ab&num=1");
    }
    // No interval is set here, so only the first request is checked, which is sent as soon as the
    // poller starts.
    void realbusAddress()
    {
        QFETCH(QString, guid);
        QFETCH(int, buslineNum);
        Recorder recorder;
        RealbusTrackProvider poller;
        poller.setDelegate(&recorder);
        poller.setBusUid(QStringLiteral("L1"));
        poller.setStationUid(QStringLiteral("ab"));
        poller.setGuid(guid);
        poller.setBuslineNum(buslineNum);
        QVERIFY(poller.startTrackBusline());
        QTRY_COMPARE(server->requests.size(), 1);
        QTEST(server->requests.first().target, "target");
    }

    // A new station while the old one's answer is in flight: the old answer is dropped and not
    // followed by a re-poll; the new station is asked at once.
    void subjectChangeDropsTheOldAnswer()
    {
        // The answer for station old is held back 200 ms, so the station changes while that
        // request is still open.
        server->setReplier([](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Reply reply = busData(request);
            reply.delayMs = request.target.contains("sid=old") ? 200 : 0;
            return reply;
        });
        Recorder recorder;
        RealbusTrackProvider poller;
        poller.setTrackInterval(kInterval);
        poller.setDelegate(&recorder);
        poller.setBusUid(QStringLiteral("L1"));
        poller.setStationUid(QStringLiteral("old"));
        QVERIFY(poller.startTrackBusline());
        // Switching the station and starting again while the old request is open.
        poller.setStationUid(QStringLiteral("new"));
        QVERIFY(poller.startTrackBusline());
        QTRY_VERIFY(countRequests(*server, "sid=new") >= 1);
        // 200 ms covers the late old answer and four more intervals leave room for re-polls.
        // Station old must still have exactly one request, so its late answer scheduled none.
        QTest::qWait(200 + 4 * kInterval);
        QCOMPARE(countRequests(*server, "sid=old"), 1);
        QVERIFY(countRequests(*server, "sid=new") >= 3);
        // Every delivered result belongs to the new station; the late answer for old never reached
        // the delegate.
        for (const RealbusResult& result : recorder.realbus)
            QCOMPARE(result.sid, QStringLiteral("new"));
    }

    // Failed and unreadable answers give no result and the polling goes on; each is reported with
    // the number of failures in a row, which a good answer resets.
    void failuresKeepPolling_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("offline");
        // drop makes the server close the connection without a reply. The offline row's reply has
        // an empty body, and that row also removes the network.
        QTest::newRow("dropped connection") << 200 << QByteArray() << true << false;
        QTest::newRow("status 500") << 500 << QByteArray("<html>oops</html>") << false << false;
        QTest::newRow("not JSON") << 200 << QByteArray("{{{") << false << false;
        QTest::newRow("status 404 in the body") << 200 << QByteArray("{\"status\":404}") << false << false;
        QTest::newRow("offline") << 200 << QByteArray() << false << true;
    }
    void failuresKeepPolling()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(bool, offline);
        LoopbackHttpServer::Reply reply { status, body };
        reply.drop = drop;
        server->setReply(reply);
        // Lives on the stack for the whole test; it becomes the shared instance only in the
        // offline row.
        FixedReachability noNetwork(0);
        if (offline)
            Reachability::setShared(&noNetwork);
        Recorder recorder;
        RealbusTrackProvider poller;
        poller.setTrackInterval(kInterval);
        poller.setDelegate(&recorder);
        poller.setBusUid(QStringLiteral("L1"));
        poller.setStationUid(QStringLiteral("s"));
        QVERIFY(poller.startTrackBusline());
        // While offline, no request is sent and no task stays open, yet failures are still
        // reported. Once the shared Reachability is cleared and busData answers again, the same
        // chain resumes without a new start.
        if (offline) {
            QTest::qWait(5 * kInterval);
            QVERIFY(poller.client().openTaskCount() == 0);
            Reachability::setShared(nullptr);
            server->setReplier(busData);
            QTRY_VERIFY(recorder.realbus.size() >= 1); // back online, the chain is still alive
            // Every request sent so far produced a result, so none of them went out while the
            // network was down.
            QCOMPARE(server->requests.size(), recorder.realbus.size());
            QVERIFY(recorder.realbusFailures.size() >= 2);
            QCOMPARE(recorder.realbusFailures.mid(0, 2), (QList<int> { 1, 2 }));
            // After a good answer the count starts again.
            const qsizetype failedBefore = recorder.realbusFailures.size();
            // The failing reply is served again, so the first failure after the good answer must
            // be counted as 1.
            server->setReply(reply);
            QTRY_VERIFY(recorder.realbusFailures.size() > failedBefore);
            QCOMPARE(recorder.realbusFailures.at(failedBefore), 1);
        } else {
            // With every answer failing, the server is still asked at least three times: failures
            // do not end the chain, and they are counted 1, 2, 3.
            QTRY_VERIFY(server->requests.size() >= 3);
            QCOMPARE(recorder.realbus.size(), 0);
            QTRY_VERIFY(recorder.realbusFailures.size() >= 3);
            QCOMPARE(recorder.realbusFailures.mid(0, 3), (QList<int> { 1, 2, 3 }));
        }
    }

    // finishTrackBusline ends tracking only when both ids match the current ones. The pairs (L2,
    // s1) and (L1, s2) each differ in one id, so polling goes on with L1 and s1.
    void finishTrackBusline()
    {
        Recorder recorder;
        RealbusTrackProvider poller;
        poller.setTrackInterval(kInterval);
        poller.setBuslineNum(1);
        poller.setDelegate(&recorder);
        poller.setBusUid(QStringLiteral("L1"));
        poller.setStationUid(QStringLiteral("s1"));
        QVERIFY(poller.startTrackBusline());
        poller.finishTrackBusline(QStringLiteral("L2"), QStringLiteral("s1"));
        poller.finishTrackBusline(QStringLiteral("L1"), QStringLiteral("s2"));
        QCOMPARE(poller.getBusUid(), QStringLiteral("L1"));
        QTRY_VERIFY(recorder.realbus.size() >= 2);

        // The alarm ends from inside the result callback: the chain stops there.
        recorder.onReal = [&poller] { poller.finishTrackBusline(QStringLiteral("L1"), QStringLiteral("s1")); };
        // Once the matching finish runs inside the result callback, the task URL and both ids
        // become null.
        QTRY_VERIFY(poller.getTaskUrl().isNull());
        QVERIFY(poller.getBusUid().isNull());
        QVERIFY(poller.getStationUid().isNull());
        const qsizetype after = server->requests.size();
        // Four intervals with no new request show that the chain really ended inside the callback.
        QTest::qWait(4 * kInterval);
        QCOMPARE(server->requests.size(), after);
        // Start now fails because the finish cleared the ids it needs.
        QVERIFY(!poller.startTrackBusline());
    }

    // The poller is destroyed inside its own result callback. One result is delivered, and 50 ms
    // later none has followed.
    void releasedFromItsOwnCallback()
    {
        Recorder recorder;
        auto poller = std::make_unique<RealbusTrackProvider>();
        poller->setDelegate(&recorder);
        poller->setBusUid(QStringLiteral("L1"));
        poller->setStationUid(QStringLiteral("s1"));
        // The lambda holds the unique_ptr by reference, so reset() destroys the poller while its
        // callback is still running.
        recorder.onReal = [&poller] { poller.reset(); };
        QVERIFY(poller->startTrackBusline());
        QTRY_VERIFY(!poller);
        QTest::qWait(50);
        QCOMPARE(recorder.realbus.size(), 1);
    }

    // A null or empty line uid asks for all lines at /bus/summary; a line uid adds lid. The access
    // count of 41 from busData then goes to busAccessNum instead of allAccessNum.
    void summaryAddress_data()
    {
        QTest::addColumn<QString>("busUid");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("busAccess");
        QTest::newRow("all lines") << QString() << QByteArray("/bus/summary") << false;
        QTest::newRow("empty line") << QStringLiteral("") << QByteArray("/bus/summary") << false;
        QTest::newRow("one line") << QStringLiteral("L12") << QByteArray("/bus/summary?lid=L12") << true;
    }
    void summaryAddress()
    {
        QFETCH(QString, busUid);
        QFETCH(bool, busAccess);
        Recorder recorder;
        SummaryTrackProvider poller;
        poller.setTrackInterval(kInterval);
        poller.setDelegate(&recorder);
        poller.setBusUid(busUid);
        // A second start on the same address is accepted. Two or more summaries show that polling
        // repeats.
        QVERIFY(poller.startTrackSummary());
        QVERIFY(poller.startTrackSummary());
        QTRY_VERIFY(recorder.summaries.size() >= 2);
        QTEST(server->requests.first().target, "target");
        const SummaryInfo& info = recorder.summaries.first();
        QCOMPARE(info.isBusAccess, busAccess);
        QCOMPARE(info.busAccessNum, busAccess ? 41 : 0);
        QCOMPARE(info.allAccessNum, busAccess ? 0 : 41);
        QCOMPARE(info.activeNum, 7);
        // The url kept in the result is the request target without its leading slash, prefixed by
        // whatever base the config gives.
        QVERIFY(info.url.endsWith(QString::fromLatin1(server->requests.first().target.mid(1))));
    }

    // After setBusUid, a new start switches the address. Returning to a null uid goes back to all
    // lines and ends the lid=L5 requests.
    void summaryFollowsTheLine()
    {
        Recorder recorder;
        SummaryTrackProvider poller;
        poller.setTrackInterval(kInterval);
        poller.setDelegate(&recorder);
        QVERIFY(poller.startTrackSummary());
        QTRY_COMPARE(recorder.summaries.size(), 1);
        poller.setBusUid(QStringLiteral("L5"));
        QVERIFY(poller.startTrackSummary());
        QTRY_VERIFY(countRequests(*server, "lid=L5") >= 2);
        poller.setBusUid(QString());
        QVERIFY(poller.startTrackSummary());
        // The first window lets an L5 request already in flight finish; only the second one must
        // add no L5 request.
        QTest::qWait(4 * kInterval);
        const int lineRequests = countRequests(*server, "lid=L5");
        QTest::qWait(4 * kInterval);
        QCOMPARE(countRequests(*server, "lid=L5"), lineRequests);
        QVERIFY(!recorder.summaries.last().isBusAccess);
    }

    // "r" counts immediate starts; only the answer of the newest address reaches the delegate.
    void buslistCountsImmediateStarts()
    {
        // The answer to the first immediate start (r=1) is held back 100 ms, so it arrives after
        // the answer to r=2.
        server->setReplier([](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Reply reply = busData(request);
            reply.delayMs = request.target.endsWith("&r=1") ? 100 : 0;
            return reply;
        });
        Recorder recorder;
        BuslistTrackProvider poller;
        // A 10 s interval means no re-poll happens during the test, so every request seen comes
        // from a start.
        poller.setTrackInterval(10000);
        poller.setDelegate(&recorder);
        poller.setStationUid(QStringLiteral("st"));
        // Each immediate start sends at once and raises r by one: two starts give r=1 and then
        // r=2, and a task number of 2.
        QVERIFY(poller.startTrackBuslist(true));
        QVERIFY(poller.startTrackBuslist(true));
        QCOMPARE(poller.getTaskNum(), 2);
        QTRY_COMPARE(server->requests.size(), 2);
        QCOMPARE(server->requests.at(0).target, QByteArray("/bus/station/pass?_en=1&pageNum=1&sid=st&r=1"));
        QCOMPARE(server->requests.at(1).target, QByteArray("/bus/station/pass?_en=1&pageNum=1&sid=st&r=2"));
        // Only the answer to r=2 is delivered. The 200 ms wait covers the late r=1 answer, and the
        // count stays at 1.
        QTRY_COMPARE(recorder.buslists.size(), 1);
        QTest::qWait(200);
        QCOMPARE(recorder.buslists.size(), 1);
        QCOMPARE(recorder.buslists.first().first().name, QStringLiteral("r2"));

        // A deferred start of the station already polled changes nothing.
        QVERIFY(poller.startTrackBuslist(false));
        // No new request follows within 100 ms.
        QTest::qWait(100);
        QCOMPARE(server->requests.size(), 2);
    }

    // A deferred start with no station fails. With a station, the first request waits for
    // firstDelay, carries r=0, and is then repeated every interval.
    void buslistDeferredStart()
    {
        Recorder recorder;
        BuslistTrackProvider poller;
        poller.setFirstDelay(150);
        poller.setTrackInterval(kInterval);
        poller.setDelegate(&recorder);
        QVERIFY(!poller.startTrackBuslist(false)); // no station
        poller.setStationUid(QStringLiteral("st"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(poller.startTrackBuslist(false));
        QTest::qWait(60);
        QCOMPARE(server->requests.size(), 0);
        QTRY_COMPARE(server->requests.size(), 1);
        // 140 rather than 150 allows for timer slack.
        QVERIFY(clock.elapsed() >= 140);
        QCOMPARE(server->requests.first().target, QByteArray("/bus/station/pass?_en=1&pageNum=1&sid=st&r=0"));
        QTRY_VERIFY(recorder.buslists.size() >= 2);
        poller.stopTrackBuslist();
        QVERIFY(poller.getTaskUrl().isNull());
    }

    // With no delegate, the single answer is not followed by another request, even after four
    // intervals.
    void withoutDelegateTheChainEnds()
    {
        RealbusTrackProvider poller;
        poller.setTrackInterval(kInterval);
        poller.setBusUid(QStringLiteral("L1"));
        poller.setStationUid(QStringLiteral("s1"));
        QVERIFY(poller.startTrackBusline());
        QTRY_COMPARE(server->requests.size(), 1);
        QTest::qWait(4 * kInterval);
        QCOMPARE(server->requests.size(), 1);
    }

private:
    // Recreated in init and released in cleanup for every test function.
    std::unique_ptr<TestHome> home;
    std::unique_ptr<LoopbackHttpServer> server;
};

// Runs the tests on a core application with no GUI, whose event loop the QTRY and qWait calls
// spin.
QTEST_GUILESS_MAIN(TestPollers)
#include "tst_pollers.moc"
