/*
 * Runs the application's network clients against DevServer: business calls through
 * MainViewProvider and GetUrlHelper, and bus data through the three track pollers and
 * SearcherProvider. initTestCase points both server settings at the dev server through TestHome's
 * configuration and fixes the server clock; the whole case is skipped when the server is not
 * available. Each test builds clients with a recording delegate and waits for callbacks with QTRY,
 * since answers arrive asynchronously on the event loop. cleanup clears the fault mode after every
 * test function and every data row, so one faultModes row cannot leak its fault into the next.
 */
#include "DemoCity.h"
#include "DevServer.h"
#include "TestHome.h"

#include "data/BuslistTrackProvider.h"
#include "data/RealbusTrackProvider.h"
#include "data/SearcherProvider.h"
#include "data/SummaryTrackProvider.h"
#include "net/GetUrlHelper.h"
#include "net/MainViewProvider.h"

#include <QtTest>

// Every client against the stand-in servers: the envelope both ways, the bus-data answers, and each
// fault mode, which must reach every client's failure path while the pollers keep polling.
namespace {

// A poll interval in milliseconds short enough that the pollers deliver several results within
// QTRY's default wait.
constexpr int kInterval = 80;

// Records each callback as a name and its payload in arrival order; the tests check entries by
// position.
struct BusinessRecorder : MainViewProviderDelegate {
    void weatherData(const QVariant& d) override { calls.append({ "weatherData", d }); }
    void getVerifyCodeData(const QVariant& d) override { calls.append({ "getVerifyCodeData", d }); }
    void validVerifyCodeData(const QVariant& d) override { calls.append({ "validVerifyCodeData", d }); }
    void recordUnAssociatorInfoAndOpenFlow(const QVariant& d) override { calls.append({ "record", d }); }
    void bussinessSummaryData(const QVariant& d) override { calls.append({ "bussinessSummaryData", d }); }
    QList<QPair<QString, QVariant>> calls;
};

// One object serves as the delegate of all four clients; the search callbacks keep only the result
// code, which the tests expect to be 0 on success and 1 under a fault.
struct Recorder : RealbusTrackDelegate, SummaryTrackDelegate, BuslistTrackDelegate, SearcherDelegate {
    void onRealBusTrackResult(const RealbusResult& r) override { realbus.append(r); }
    void onSummaryTrackResult(const SummaryInfo& s) override { summaries.append(s); }
    void onBusListTrackResult(const QList<BusInfo>& l) override { buslists.append(l); }
    void onPoiSearchResult(qint64, qint64 code, const QList<MapPoiInfo>&) override { searchCodes.append(code); }
    void onStationBusSearchResult(qint64, qint64 code, const QList<BusInfo>&) override { searchCodes.append(code); }
    void onNearbySearchResult(qint64, qint64 code, const QList<MapPoiInfo>&) override { searchCodes.append(code); }
    void onNoticeSearchResult(qint64, qint64 code, const QList<NoticeInfo>&) override { searchCodes.append(code); }
    QList<RealbusResult> realbus;
    QList<SummaryInfo> summaries;
    QList<QList<BusInfo>> buslists;
    QList<qint64> searchCodes;
};

// The first line of the demo city and its last station (buses approach it all day).
struct LineAndStation {
    QString line;
    QString station;
};
// Takes the uid of DemoCity's first line and the last entry of that line's stations.
LineAndStation demoLine()
{
    const QJsonObject line = DemoCity::firstLine();
    return { line.value("uid").toString(), line.value("stations").toArray().last().toString() };
}

} // namespace

class TestDevServerClients : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        home = std::make_unique<TestHome>();
        // The server is created after home, so its base URL can be written into the configuration
        // that home manages.
        server = std::make_unique<DevServer>();
        if (!server->isRunning())
            QSKIP("velto-devserver is not built");
        home->writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\nbusinessBase="
            + server->baseUrl().toUtf8() + "\n");
        // The clock is fixed at 12 * 3600 = 43200 seconds, midday, so the bus answers do not
        // depend on when the tests run.
        QVERIFY(server->setClock(12 * 3600, 0));
    }
    void cleanup() { QVERIFY(server->setFault(QStringLiteral("none"))); }
    void cleanupTestCase()
    {
        // Tears down in the reverse order of creation.
        server.reset();
        home.reset();
    }

    // Two requests in sequence: the first makes the server issue a verification code for the phone
    // number, the second sends that code back, so both directions of the envelope are exercised.
    void envelopeRoundTrip()
    {
        BusinessRecorder recorder;
        MainViewProvider provider;
        provider.setDelegate(&recorder);
        const QString phone = QStringLiteral("13912345678");
        provider.requestInformationWithInterParam(MainViewProvider::dictionaryTOjsonString(QVariantMap {
                                                      { "phone", phone }, { "verifyType", "ADD_ASSOCIATOR" } }),
            QStringLiteral("sendVerifyCode"));
        QTRY_COMPARE(recorder.calls.size(), 1);
        QCOMPARE(recorder.calls.first().second.toMap().value("result").toInt(), 1);
        // Reads back from the server the code it issued for phone, which the second request has to
        // present.
        const QString code = server->verificationCode(phone);
        QVERIFY(!code.isEmpty());
        provider.requestInformationWithInterParam(
            MainViewProvider::dictionaryTOjsonString(QVariantMap { { "phone", phone }, { "inputVerifyCode", code } }),
            QStringLiteral("validVerifyCode"));
        QTRY_COMPARE(recorder.calls.size(), 2);
        QCOMPARE(recorder.calls.at(1).first, QStringLiteral("validVerifyCodeData"));
        QCOMPARE(recorder.calls.at(1).second.toMap().value("verifyResult").toInt(), 1);

        // The weather answer is the third callback; it only has to be a valid value.
        provider.requestWeather();
        QTRY_COMPARE(recorder.calls.size(), 3);
        QVERIFY(recorder.calls.at(2).second.isValid());

        QVariant link;
        // GetUrlHelper passes the reply's data to its block, which stores it in link.
        GetUrlHelper().giveMeDict(QVariantMap { { "moduleCode", "activity" }, { "typeCode", "urlAddress" } },
            QStringLiteral("getBusinessSummaryLinkUrl"), [&link](const QVariant& retData) { link = retData; });
        QTRY_VERIFY(link.isValid());
        QVERIFY(link.toMap().contains("linkUrl"));
    }

    void pollersAndSearches()
    {
        const LineAndStation demo = demoLine();
        Recorder recorder;
        RealbusTrackProvider realbus;
        realbus.setTrackInterval(kInterval);
        realbus.setDelegate(&recorder);
        realbus.setBusUid(demo.line);
        realbus.setStationUid(demo.station);
        QVERIFY(realbus.startTrackBusline());
        SummaryTrackProvider summary;
        summary.setTrackInterval(kInterval);
        summary.setDelegate(&recorder);
        summary.setBusUid(demo.line);
        QVERIFY(summary.startTrackSummary());
        BuslistTrackProvider buslist;
        buslist.setTrackInterval(kInterval);
        buslist.setDelegate(&recorder);
        buslist.setStationUid(demo.station);
        QVERIFY(buslist.startTrackBuslist(true));
        // Two results each from the realbus and summary pollers show that polling repeats rather
        // than stopping after one answer.
        QTRY_VERIFY(recorder.realbus.size() >= 2 && recorder.summaries.size() >= 2 && !recorder.buslists.isEmpty());

        const RealbusResult& first = recorder.realbus.first();
        QCOMPARE(first.uid, demo.line);
        QCOMPARE(first.sid, demo.station);
        QVERIFY(!first.buss.isEmpty());
        // The realbus answer holds between one and three buses for the station.
        QVERIFY(first.buss.size() <= 3);
        // The first bus's point must lie beyond x 123 and y 41, the area of the demo city.
        QVERIFY(first.buss.first().pt.x() > 123 && first.buss.first().pt.y() > 41);
        QVERIFY(recorder.summaries.last().isBusAccess);
        QVERIFY(recorder.summaries.last().busAccessNum >= 1);

        SearcherProvider searcher;
        searcher.setDelegate(&recorder);
        searcher.searchNearbyStation(3, QPointF(123.476675, 41.725297), 1200);
        QTRY_COMPARE(recorder.searchCodes.size(), 1);
        // Code 0 marks a successful search.
        QCOMPARE(recorder.searchCodes.first(), 0);
    }

    // Each fault reaches every client's failure path; the pollers keep asking and deliver again
    // once the fault is gone.
    void faultModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("slow") << "slow";
        QTest::newRow("500") << "500";
        QTest::newRow("notjson") << "notjson";
        QTest::newRow("drop") << "drop";
    }
    void faultModes()
    {
        QFETCH(QString, mode);
        const LineAndStation demo = demoLine();
        // The fault applies to every request until cleanup clears it.
        QVERIFY(server->setFault(mode, QString(), 400));
        const int timeout = 150; // shorter than the slow answers

        Recorder recorder;
        RealbusTrackProvider realbus;
        // Each client's time-out is set below the slow fault's delay, so a slow answer counts as a
        // failure.
        realbus.client().setTimeoutMs(timeout);
        realbus.setTrackInterval(kInterval);
        realbus.setDelegate(&recorder);
        realbus.setBusUid(demo.line);
        realbus.setStationUid(demo.station);
        SummaryTrackProvider summary;
        summary.client().setTimeoutMs(timeout);
        summary.setTrackInterval(kInterval);
        summary.setDelegate(&recorder);
        QVERIFY(realbus.startTrackBusline());

        SearcherProvider searcher;
        searcher.client().setTimeoutMs(timeout);
        searcher.setDelegate(&recorder);
        searcher.searchStationBus(2, demo.station);
        BusinessRecorder business;
        MainViewProvider provider;
        provider.client().setTimeoutMs(timeout);
        provider.setDelegate(&business);
        provider.requestInformationWithInterParam(
            MainViewProvider::dictionaryTOjsonString(
                QVariantMap { { "moduleCode", "main_page" }, { "typeCode", "turn_broadcast" } }),
            QStringLiteral("getBusinessSummaryInfo"));
        provider.requestInformationWithInterParam(MainViewProvider::dictionaryTOjsonString(QVariantMap {
                                                      { "imei", "x" }, { "version", "1" }, { "model", "m" } }),
            QStringLiteral("recordUnAssociatorInfoAndOpenFlow"));

        // Under each fault the search reports code 1 rather than staying silent.
        QTRY_COMPARE(recorder.searchCodes.size(), 1);
        QCOMPARE(recorder.searchCodes.first(), 1);
        QTRY_COMPARE(business.calls.size(), 1);
        QCOMPARE(business.calls.first().first, QStringLiteral("bussinessSummaryData"));
        // A failed business summary call still reaches the delegate, with an invalid QVariant
        // instead of data.
        QVERIFY(!business.calls.first().second.isValid());

        // A summary answer that is not JSON still counts (zeros), so start it only now.
        QVERIFY(summary.startTrackSummary());
        // Three full cycles of time-out plus interval pass without a single realbus result, so no
        // faulty answer is delivered as data.
        QTest::qWait(3 * (timeout + kInterval));
        QCOMPARE(recorder.realbus.size(), 0);
        QVERIFY(server->setFault(QStringLiteral("none")));
        // After the fault is cleared, the same pollers, still running, deliver again without being
        // restarted.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.realbus.size() >= 1 && !recorder.summaries.isEmpty(), 5000);
        QCOMPARE(business.calls.size(), 1); // the failed launch record is not answered
    }

private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<DevServer> server;
};

QTEST_GUILESS_MAIN(TestDevServerClients)
#include "tst_devserverclients.moc"
