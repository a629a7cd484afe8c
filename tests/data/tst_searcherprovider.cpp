/*
 * Runs SearcherProvider's searches against a local HTTP server and records each delegate callback
 * as an Answer. searches() maps a kind number to one search call, then checks the GET target the
 * server saw and the callback that followed. Other tests cover the bulletin time stamp kept in
 * UserDefaults, which POI fields a row fills, searches made while offline, and answers dropped
 * when there is no delegate. init writes the server's base URL into a fresh TestHome config before
 * each test.
 */
#include "LoopbackHttpServer.h"
#include "TestHome.h"

#include "data/SearcherProvider.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/UserDefaults.h"

#include <QtTest>

namespace {

// One callback reduced to its operation name, the request code echoed back, the response code and
// the row count.
struct Answer {
    QString operation;
    qint64 requestCode;
    qint64 responseCode;
    int size;
};

// Also keeps the last POI list, so a test can read the fields of each row.
class Recorder : public SearcherDelegate {
public:
    void onPoiSearchResult(qint64 c, qint64 r, const QList<MapPoiInfo>& result) override
    {
        // In the rows checked here, the response code is 0 when rows came back and 1 when the list
        // was empty or the body unreadable.
        answers.append({ QStringLiteral("poi"), c, r, int(result.size()) });
        pois = result;
    }
    void onStationBusSearchResult(qint64 c, qint64 r, const QList<BusInfo>& result) override
    {
        answers.append({ QStringLiteral("stationBus"), c, r, int(result.size()) });
    }
    void onNearbySearchResult(qint64 c, qint64 r, const QList<MapPoiInfo>& result) override
    {
        answers.append({ QStringLiteral("nearby"), c, r, int(result.size()) });
    }
    void onNoticeSearchResult(qint64 c, qint64 r, const QList<NoticeInfo>& result) override
    {
        answers.append({ QStringLiteral("notice"), c, r, int(result.size()) });
    }
    QList<Answer> answers;
    QList<MapPoiInfo> pois;
};

} // namespace

class TestSearcherProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        home = std::make_unique<TestHome>();
        server = std::make_unique<LoopbackHttpServer>();
        home->writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\n");
    }
    void cleanup()
    {
        Reachability::setShared(nullptr);
        server.reset();
        home.reset();
    }

    void searches_data()
    {
        // Kinds 0 and 1 search by name, 2 lists the lines at a station, 3 searches nearby, and 5
        // falls to the default branch, which lists bulletins.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<qint64>("responseCode");
        QTest::addColumn<int>("size");
        const QByteArray rows
            = "{\"status\":200,\"rows\":[{\"name\":\"a\",\"uid\":\"1\"},{\"name\":\"b\",\"uid\":\"2\"}]}";
        const QByteArray empty = "{\"status\":200,\"rows\":[]}";
        QTest::newRow("stations by name")
            << 0 << QByteArray("/bus/station?q=%E9%9D%92") << rows << "poi" << qint64(0) << 2;
        QTest::newRow("lines by name") << 1 << QByteArray("/bus/line?q=%E9%9D%92") << rows << "poi" << qint64(0) << 2;
        QTest::newRow("stations by name, none")
            << 0 << QByteArray("/bus/station?q=%E9%9D%92") << empty << "poi" << qint64(1) << 0;
        QTest::newRow("lines at a station") << 2 << QByteArray("/bus/station/pass?_en=1&pageNum=1&sid=5f0c")
                                           << rows << "stationBus" << qint64(0) << 2;
        // The point goes into mc as x then y with six decimals, followed by the range as given.
        QTest::newRow("nearby") << 3 << QByteArray("/bus/station/nearby?_en=1&mc=123.400000,41.800000&range=1200")
                                << rows << "nearby" << qint64(0) << 2;
        QTest::newRow("nearby, server error")
            << 3 << QByteArray("/bus/station/nearby?_en=1&mc=123.400000,41.800000&range=1200") << QByteArray("<html/>")
            << "nearby" << qint64(1) << 0;
        QTest::newRow("bulletins") << 5 << QByteArray("/bus/notice?type=-1") << rows << "notice" << qint64(0) << 2;
        // A time stamp with no rows still counts as an empty answer and gives response code 1.
        QTest::newRow("bulletins, stamp without rows")
            << 5 << QByteArray("/bus/notice?type=-1") << QByteArray("{\"status\":200,\"timeStamp\":9}") << "notice"
            << qint64(1) << 0;
    }
    void searches()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(QString, operation);
        QFETCH(qint64, responseCode);
        QFETCH(int, size);
        server->setReply({ 200, body });
        Recorder recorder;
        SearcherProvider searcher;
        searcher.setDelegate(&recorder);
        // 40 plus kind gives each row its own code, for example 43 for nearby, so the echo check
        // proves the code is passed through.
        const qint64 requestCode = 40 + kind;
        const QString keyword = QStringLiteral("%E9%9D%92"); // callers encode the keyword
        switch (kind) {
        case 0:
        case 1:
            searcher.searchPoiByKeyword(requestCode, kind, keyword);
            break;
        case 2:
            searcher.searchStationBus(requestCode, QStringLiteral("5f0c"));
            break;
        case 3:
            searcher.searchNearbyStation(requestCode, QPointF(123.4, 41.8), 1200);
            break;
        // Kind 5 is the only value in the data that reaches this branch.
        default:
            searcher.searchNotice(requestCode, -1);
        }
        QTRY_COMPARE(recorder.answers.size(), 1);
        QCOMPARE(server->requests.size(), 1);
        QTEST(server->requests.first().target, "target");
        QCOMPARE(server->requests.first().method, QByteArray("GET"));
        const Answer& answer = recorder.answers.first();
        QCOMPARE(answer.operation, operation);
        QCOMPARE(answer.requestCode, requestCode);
        QCOMPARE(answer.responseCode, responseCode);
        QCOMPARE(answer.size, size);
    }

    // The bulletin list's "timeStamp" is kept for the next new-bulletin check. Only a whole number
    // is stored, or a short text of digits; anything else leaves the stamp stored before, and the
    // user defaults file stays small.
    void noticeStampIsStoredOnlyWhenSane_data()
    {
        QTest::addColumn<QByteArray>("stamp");
        QTest::addColumn<qint64>("stored");
        const qint64 before = 1700000000000;
        QTest::newRow("number") << QByteArray("1700000000999") << qint64(1700000000999);
        QTest::newRow("digits as text") << QByteArray("\"1700000000999\"") << qint64(1700000000999);
        // About 1.9 MB of text between quotes; it must not be stored, and the file-size check
        // below keeps it out of the file.
        QTest::newRow("huge text") << "\"" + QByteArray(1900 * 1024, 'a') + "\"" << before;
        QTest::newRow("huge text of digits") << "\"" + QByteArray(1900 * 1024, '7') + "\"" << before;
        QTest::newRow("text that is no number") << QByteArray("\"yesterday\"") << before;
        QTest::newRow("object") << QByteArray("{\"t\":1700000000999}") << before;
        // An array of 100001 numbers, which is not a single whole number.
        QTest::newRow("array") << "[" + QByteArray("1,").repeated(100000) + "1]" << before;
        QTest::newRow("boolean") << QByteArray("true") << before;
        QTest::newRow("null") << QByteArray("null") << before;
        // A fraction is rejected even though its whole part would fit, and 1e300 does not fit in
        // 64 bits.
        QTest::newRow("fraction") << QByteArray("1700000000999.5") << before;
        QTest::newRow("beyond 64 bits") << QByteArray("1e300") << before;
    }

    void noticeStampIsStoredOnlyWhenSane()
    {
        QFETCH(QByteArray, stamp);
        QFETCH(qint64, stored);
        const QString key = QStringLiteral("key_last_notice_time");
        // A known earlier value is written and synchronized first, so "left as before" can be
        // observed.
        UserDefaults::standardUserDefaults().setObject(qint64(1700000000000), key);
        QVERIFY(UserDefaults::standardUserDefaults().synchronize());
        server->setReply({ 200, "{\"status\":200,\"timeStamp\":" + stamp + ",\"rows\":[{\"id\":\"1\"}]}" });
        Recorder recorder;
        SearcherProvider searcher;
        searcher.setDelegate(&recorder);
        searcher.searchNotice(7, -1);
        QTRY_COMPARE(recorder.answers.size(), 1);
        // The rows are read whatever the stamp.
        QCOMPARE(recorder.answers.first().size, 1);
        QCOMPARE(UserDefaults::standardUserDefaults().integerForKey(key), stored);
        // As the next program reads the file.
        home->reloadAll();
        QCOMPARE(UserDefaults::standardUserDefaults().integerForKey(key), stored);
        // The file stays under 4 KB even in the huge-text rows.
        QVERIFY(QFileInfo(home->path() + QStringLiteral("/home/UserDefaults.ini")).size() < 4096);
    }

    // rid ends up in postcode and distance in epoitype, while name is kept as sent.
    void poiRowsCarryTheirFields()
    {
        server->setReply({ 200,
            QStringLiteral(
                "{\"status\":200,\"rows\":[{\"name\":\"12路\",\"uid\":\"L12\",\"rid\":\"L12R\",\"lineNames\":\"x\","
                "\"distance\":80}]}")
                .toUtf8() });
        Recorder recorder;
        SearcherProvider searcher;
        searcher.setDelegate(&recorder);
        searcher.searchPoiByKeyword(1, 1, QStringLiteral("12"));
        QTRY_COMPARE(recorder.answers.size(), 1);
        const MapPoiInfo& poi = recorder.pois.first();
        QCOMPARE(poi.name, QStringLiteral("12路"));
        QCOMPARE(poi.postcode, QStringLiteral("L12R"));
        QCOMPARE(poi.epoitype, 80);
    }

    // Only the nearby search checks the network itself; the others rely on their screens.
    void offline()
    {
        // The nearby search answers at once with code 1 and sends nothing, since the answer is
        // checked right after the call without waiting. The station-line search still goes out and
        // is answered with code 0, so the server sees only one request.
        FixedReachability offline(0);
        Reachability::setShared(&offline);
        server->setReply({ 200, "{\"status\":200,\"rows\":[{\"name\":\"a\"}]}" });
        Recorder recorder;
        SearcherProvider searcher;
        searcher.setDelegate(&recorder);
        searcher.searchNearbyStation(3, QPointF(123.4, 41.8), 1200);
        QCOMPARE(recorder.answers.size(), 1);
        QCOMPARE(recorder.answers.first().responseCode, 1);
        searcher.searchStationBus(2, QStringLiteral("s"));
        QTRY_COMPARE(recorder.answers.size(), 2);
        QCOMPARE(recorder.answers.last().responseCode, 0);
        QCOMPARE(server->requests.size(), 1);
    }

    // Type 2 is not a name search, so it sends nothing. The station-line request is sent, but the
    // delegate is cleared before its answer arrives, so nothing is recorded.
    void nothingSentOrAnswered()
    {
        Recorder recorder;
        SearcherProvider searcher;
        searcher.setDelegate(&recorder);
        searcher.searchPoiByKeyword(7, 2, QStringLiteral("x")); // only types 0 and 1 search by name
        server->setReply({ 200, "{\"status\":200,\"rows\":[{\"name\":\"a\"}]}" });
        searcher.searchStationBus(2, QStringLiteral("s"));
        searcher.setDelegate(nullptr); // answers are dropped from now on
        QTRY_COMPARE(server->requests.size(), 1);
        // No open task remains, so the answer was received and dropped, not left pending.
        QTRY_COMPARE(searcher.client().openTaskCount(), 0);
        QCOMPARE(recorder.answers.size(), 0);
    }

private:
    // Recreated in init and released in cleanup for every test function.
    std::unique_ptr<TestHome> home;
    std::unique_ptr<LoopbackHttpServer> server;
};

// Runs the tests on a core application with no GUI, whose event loop the QTRY macros spin.
QTEST_GUILESS_MAIN(TestSearcherProvider)
#include "tst_searcherprovider.moc"
