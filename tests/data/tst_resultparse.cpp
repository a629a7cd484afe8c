/*
 * Checks ResultParse's parsers against JSON answer fixtures on disk by writing each parse back as
 * JSON and comparing it with the matching NAME.expected.json. It also checks that bodies which are
 * not a JSON object give each parser's failure value. The fixture's kind is its file name up to
 * the first hyphen, and parsed() chooses the parser from that kind. A failed parse becomes JSON
 * null, so failures and successes are compared the same way. The notice parser also stores a time
 * stamp in UserDefaults, so each test gets a fresh TestHome.
 */
#include "TestHome.h"

#include "data/ResultParse.h"
#include "platform/kit/UserDefaults.h"

#include <QtTest>

namespace {

// A missing fixture stops the whole run through qFatal instead of failing just one row.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VELTO_TEST_DATA "/busdata/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A null QString becomes JSON null and an empty one becomes "", so expected files can tell the two
// apart.
QJsonValue text(const QString& value)
{
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

// Station rows carry names, ids and text forms of the numbers, while track rows carry scale and a
// point instead; stationRow picks the shape.
QJsonValue toJson(const BusInfo& bus, bool stationRow)
{
    QJsonObject o { { "busId", text(bus.busId) }, { "cost", bus.cost }, { "distance", bus.distance },
        { "num", bus.num } };
    if (stationRow) {
        o.insert("name", text(bus.name));
        o.insert("uid", text(bus.uid));
        o.insert("rid", text(bus.rid));
        o.insert("costStr", text(bus.costStr));
        o.insert("distanceStr", text(bus.distanceStr));
        o.insert("numStr", text(bus.numStr));
    } else {
        o.insert("scale", bus.scale);
        o.insert("x", bus.pt.x());
        o.insert("y", bus.pt.y());
    }
    return o;
}

// Each parser's result written as JSON, null for nil, so a mismatch shows as a readable diff.
QJsonValue parsed(const QString& kind, const QByteArray& body)
{
    if (kind == QLatin1String("realbus")) {
        const auto result = ResultParse::parseBusTrack(body);
        if (!result)
            return QJsonValue::Null;
        QJsonArray buses;
        for (const BusInfo& bus : result->buss)
            buses.append(toJson(bus, false));
        return QJsonObject { { "uid", text(result->uid) }, { "rid", text(result->rid) }, { "sid", text(result->sid) },
            { "buss", buses } };
    }
    if (kind == QLatin1String("pois")) {
        const auto result = ResultParse::parsePois(body);
        if (!result)
            return QJsonValue::Null;
        QJsonArray rows;
        // POI rows must leave the coordinates at zero and city and phone null. Any of them set
        // returns a marker string that can match no expected file.
        for (const MapPoiInfo& poi : *result) {
            if (poi.pt.latitude != 0 || poi.pt.longitude != 0 || !poi.city.isNull() || !poi.phone.isNull())
                return QStringLiteral("unexpected fields set");
            rows.append(QJsonObject { { "name", text(poi.name) }, { "uid", text(poi.uid) },
                { "address", text(poi.address) }, { "epoitype", poi.epoitype }, { "postcode", text(poi.postcode) } });
        }
        return rows;
    }
    if (kind == QLatin1String("stationbus")) {
        const auto result = ResultParse::parseStationBus(body);
        if (!result)
            return QJsonValue::Null;
        QJsonArray rows;
        for (const BusInfo& bus : *result)
            rows.append(toJson(bus, true));
        return rows;
    }
    if (kind == QLatin1String("notices")) {
        const auto result = ResultParse::parseNotices(body);
        if (!result)
            return QJsonValue::Null;
        QJsonArray rows;
        for (const NoticeInfo& n : *result)
            rows.append(QJsonObject { { "uid", text(n.uid) }, { "title", text(n.title) }, { "url", text(n.url) },
                { "isHead", n.isHead }, { "isHot", n.isHot }, { "image", text(n.image) }, { "pubTime", n.pubTime },
                { "summary", text(n.summary) } });
        return rows;
    }
    if (kind == QLatin1String("status")) {
        const BaseResult result = ResultParse::parseStatus(body);
        return QJsonObject { { "isOk", result.isOk }, { "reason", text(result.reason) } };
    }
    if (kind == QLatin1String("active")) {
        const auto result = ResultParse::parseActive(body);
        if (!result)
            return QJsonValue::Null;
        return QJsonObject { { "guid", text(result->guid) },
            { "banners", QJsonArray::fromVariantList(result->banners) } };
    }
    if (kind == QLatin1String("summary")) {
        // The url passed in must come back unchanged; otherwise a marker string is returned.
        const SummaryInfo s
            = ResultParse::parseSummaryInfo(body, false, QStringLiteral("http://127.0.0.1/bus/summary"));
        if (s.url != QLatin1String("http://127.0.0.1/bus/summary"))
            return QStringLiteral("url not kept");
        return QJsonObject { { "allAccessNum", s.allAccessNum }, { "busAccessNum", s.busAccessNum },
            { "activeNum", s.activeNum }, { "isBusAccess", s.isBusAccess } };
    }
    // The return value converts straight into the JSON value being compared.
    if (kind == QLatin1String("noticecheck"))
        return ResultParse::parseNoticeCheckInfo(body);
    // An unknown kind yields a string, so a misnamed fixture fails instead of being skipped.
    return QStringLiteral("unknown kind");
}

// A QJsonDocument holds only an object or an array, so the value is wrapped in an array, which
// lets null and plain values print as well.
QByteArray pretty(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Indented);
}

} // namespace

class TestResultParse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { home = std::make_unique<TestHome>(); }
    void cleanup() { home.reset(); }

    // Every answer fixture next to the record it must give (tests/data/busdata/NAME.expected.json).
    void answers_data()
    {
        // The fixture "realbus-x" gives kind "realbus" and name "realbus-x".
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        const QStringList names = QDir(QStringLiteral(VELTO_TEST_DATA "/busdata"))
                                      .entryList({ QStringLiteral("*.expected.json") }, QDir::Files, QDir::Name);
        // Requiring at least 30 files keeps an empty or misplaced data directory from passing with
        // no rows.
        QVERIFY(names.size() >= 30);
        for (QString name : names) {
            name.chop(int(qstrlen(".expected.json")));
            QTest::newRow(qPrintable(name)) << name.section(QLatin1Char('-'), 0, 0) << name;
        }
    }
    void answers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        const QJsonValue expected
            = QJsonDocument::fromJson("[" + fixture(name + QStringLiteral(".expected.json")) + "]").array().first();
        const QJsonValue actual = parsed(kind, fixture(name + QStringLiteral(".json")));
        // On a mismatch, both sides are printed indented, so the failure shows as a readable diff.
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("got\n%1\nexpected\n%2").arg(QString::fromUtf8(pretty(actual)),
                QString::fromUtf8(pretty(expected)))));
    }

    // Bodies that are not a JSON object give each parser's failure result.
    void unreadableBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("HTML page") << fixture(QStringLiteral("not-json.json"));
        QTest::newRow("top level list") << fixture(QStringLiteral("top-level-list.json"));
        QTest::newRow("empty") << QByteArray();
        // A valid start of JSON that ends in the middle of a row.
        QTest::newRow("cut off") << QByteArray("{\"status\":200,\"rows\":[{\"name\":");
    }
    void unreadableBodies()
    {
        QFETCH(QByteArray, body);
        QCOMPARE(parsed(QStringLiteral("realbus"), body), QJsonValue(QJsonValue::Null));
        QCOMPARE(parsed(QStringLiteral("pois"), body), QJsonValue(QJsonValue::Null));
        QCOMPARE(parsed(QStringLiteral("stationbus"), body), QJsonValue(QJsonValue::Null));
        QCOMPARE(parsed(QStringLiteral("notices"), body), QJsonValue(QJsonValue::Null));
        QCOMPARE(parsed(QStringLiteral("active"), body), QJsonValue(QJsonValue::Null));
        // Parsers that return a plain value fail in their own way: status gives isOk false with a
        // null reason, summary gives zero counts, and the notice check gives a false value.
        const BaseResult status = ResultParse::parseStatus(body);
        QVERIFY(!status.isOk);
        QVERIFY(status.reason.isNull());
        const SummaryInfo summary = ResultParse::parseSummaryInfo(body, true, QString());
        QCOMPARE(summary.busAccessNum + summary.allAccessNum + summary.activeNum, 0);
        QVERIFY(!ResultParse::parseNoticeCheckInfo(body));
    }

    // With isBusAccess passed as true, the access count goes to busAccessNum and allAccessNum
    // stays 0.
    void summaryOfOneLine()
    {
        const SummaryInfo s = ResultParse::parseSummaryInfo(fixture(QStringLiteral("summary-all.json")), true,
            QStringLiteral("http://h/bus/summary?lid=L12"));
        QVERIFY(s.isBusAccess);
        QCOMPARE(s.busAccessNum, 1520);
        QCOMPARE(s.allAccessNum, 0);
        QCOMPARE(s.activeNum, 33);
        QCOMPARE(s.url, QStringLiteral("http://h/bus/summary?lid=L12"));
    }

    // The bulletin time stamp is kept for the new-bulletin check, with or without rows, and only
    // from a successful answer.
    void bulletinTimeStamp_data()
    {
        // A stored value of -1 means the key must be missing after the parse.
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("rows") << "notices-ok.json" << qint64(1700000000123);
        QTest::newRow("no rows") << "notices-timestamp-no-rows.json" << qint64(1700000000999);
        QTest::newRow("empty rows, no stamp") << "notices-empty-rows.json" << qint64(-1);
    }
    void bulletinTimeStamp()
    {
        QFETCH(QString, name);
        QFETCH(qint64, stored);
        const QString key = QStringLiteral("key_last_notice_time");
        (void)ResultParse::parseNotices(fixture(name));
        // The check then sees what was written to disk, not only what is held in memory.
        home->reloadAll(); // read back from the file
        if (stored < 0) {
            QVERIFY(!UserDefaults::standardUserDefaults().contains(key));
        } else {
            QCOMPARE(UserDefaults::standardUserDefaults().integerForKey(key), stored);
        }
        (void)ResultParse::parseNotices("{\"status\":500,\"timeStamp\":5}");
        // An answer whose status is 500 must not store its time stamp of 5.
        QVERIFY(UserDefaults::standardUserDefaults().integerForKey(key) != 5);
    }

private:
    // A fresh home for each test keeps time stamps stored by one row out of the next.
    std::unique_ptr<TestHome> home;
};

QTEST_GUILESS_MAIN(TestResultParse)
#include "tst_resultparse.moc"
