/*
 * Tests the place and bus-line searches against a small grid city, plus the JSON city loader. The
 * grid city is loaded once in initTestCase and also installed as the shared city. The fixture
 * itself is the POI search delegate, counting answers and keeping the last error code. Most cases
 * call the static find functions directly; these fill a result object and return a MapSearch error
 * code. One case drives the asynchronous poiSearchInCity path and checks when answers are
 * delivered.
 */
#include "platform/mapkit/MapBusLineSearch.h"
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapPoiSearch.h"
#include "platform/mapkit/MapSearchErrorCode.h"

#include <QtTest>

// Place and bus-line searches over tests/data/city/grid.json, and reading city files.
class TestMapSearch : public QObject, public MapPoiSearchDelegate {
    Q_OBJECT

    std::shared_ptr<const MapCityData> city;
    // Answers delivered to onGetPoiResult; the asynchronous test resets it before use.
    int answers = 0;
    int lastError = -1;

public:
    void onGetPoiResult(MapPoiSearch*, const std::shared_ptr<MapPoiResult>& result, int errorCode) override
    {
        // QVERIFY inside a callback only returns from this function, so a null result fails the
        // test without bumping the counter.
        QVERIFY(result);
        ++answers;
        lastError = errorCode;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        city = MapCityData::fromFile(QStringLiteral(VELTO_TEST_DATA "/city/grid.json"), &error);
        QVERIFY2(city, qPrintable(error));
        // Installs the grid city process-wide; the asynchronous search case passes no city pointer
        // of its own.
        MapCityData::setShared(city);
    }

    void placeMatching_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("whole name, then name start, then address")
            << "沈阳" << "一号街" << QStringList { "一号街", "一号街菜市场", "市图书馆" };
        QTest::newRow("shorter names first within a rank") << "沈阳" << "南河" << QStringList { "南河", "南河桥" };
        // The station is named without 站, yet a keyword ending in it still finds 南河桥.
        QTest::newRow("a trailing 站 finds the station") << "沈阳" << "南河桥站" << QStringList { "南河桥" };
        // Both the 市 suffix on the city and the blanks around the keyword are expected to be
        // tolerated.
        QTest::newRow("blanks around the keyword") << "沈阳市" << " 体育场 " << QStringList { "体育场" };
        QTest::newRow("nothing matches") << "沈阳" << "火车站广场" << QStringList {};
        // The keyword exists in the grid city, but a different city name yields nothing.
        QTest::newRow("another city") << "北京" << "一号街" << QStringList {};
    }

    void placeMatching()
    {
        QFETCH(QString, city);
        QFETCH(QString, keyword);
        QFETCH(QStringList, names);
        MapPoiResult result;
        // The brace list is page index, page capacity, keyword and city, so { 0, 50, ... } asks
        // for the first page of up to fifty.
        const int error = MapPoiSearch::find(this->city.get(), { 0, 50, keyword, city }, result);
        QStringList found;
        for (const MapPoiInfo& poi : std::as_const(result.poiInfoList))
            found << poi.name;
        QCOMPARE(found, names);
        // An empty expected list must come with MapSearchResultNotFound, anything else with
        // MapSearchNoError.
        QCOMPARE(error, names.isEmpty() ? int(MapSearchResultNotFound) : int(MapSearchNoError));
    }

    void placeRecords()
    {
        MapPoiResult result;
        QCOMPARE(MapPoiSearch::find(city.get(), { 0, 50, "东门", "沈阳" }, result), int(MapSearchNoError));
        const MapPoiInfo station = result.poiInfoList.first();
        // A station's uid is the hex MD5 of its name, so it is the same on every load of the file.
        QCOMPARE(station.uid, QString::fromLatin1(QCryptographicHash::hash("东门", QCryptographicHash::Md5).toHex()));
        QCOMPARE(station.epoitype, int(MapPoiInfo::BusStation));
        // For a bus station, the address lists the lines serving it, joined by semicolons.
        QCOMPARE(station.address, QStringLiteral("1路;2路"));
        QCOMPARE(station.city, QStringLiteral("沈阳"));
        QVERIFY(station.pt.latitude != 0 && station.pt.longitude != 0);

        QCOMPARE(MapPoiSearch::find(city.get(), { 0, 50, "市图书馆", "沈阳" }, result), int(MapSearchNoError));
        const MapPoiInfo place = result.poiInfoList.first();
        QCOMPARE(place.epoitype, int(MapPoiInfo::Place));
        QCOMPARE(place.address, QStringLiteral("中心区一号街8号"));
        QVERIFY(!place.uid.isEmpty());
        QVERIFY(place.uid != station.uid);
    }

    void paging()
    {
        MapPoiResult result;
        // "号街" matches 一号街, 二号街, 三号街, 二号街南口, 一号街菜市场 and the library's address.
        QCOMPARE(MapPoiSearch::find(city.get(), { 1, 4, "号街", "沈阳" }, result), int(MapSearchNoError));
        // Six matches at four per page: page index 1 (the second page) holds the last 2, and
        // pageNum is ceil(6 / 4) = 2.
        QCOMPARE(result.totalPoiNum, 6);
        QCOMPARE(result.pageNum, 2);
        QCOMPARE(result.currPoiNum, 2);
        QCOMPARE(result.poiInfoList.last().name, QStringLiteral("市图书馆"));
        // Page index 2 lies past the end, which reads as not found rather than as an empty
        // success.
        QCOMPARE(MapPoiSearch::find(city.get(), { 2, 4, "号街", "沈阳" }, result), int(MapSearchResultNotFound));
    }

    void busLine()
    {
        MapBusLineResult result;
        const QString uid = city->lines[2].uid; // 2路(北门-南门)
        QCOMPARE(MapBusLineSearch::find(city.get(), { "沈阳", uid }, result), int(MapSearchNoError));
        QCOMPARE(result.busLineName, QStringLiteral("2路(北门-南门)"));
        QCOMPARE(result.uid, uid);
        QCOMPARE(result.startTime, QStringLiteral("06:00"));
        QCOMPARE(result.endTime, QStringLiteral("22:00"));
        QStringList titles;
        for (const auto& station : std::as_const(result.busStations))
            titles << station.title;
        QCOMPARE(titles, (QStringList { "北门", "东门", "南一街", "南门" }));
        // One step between each two stations; together they are the course, from the first station to
        // the last.
        QCOMPARE(result.busSteps.size(), 3);
        for (int k = 0; k < result.busSteps.size(); ++k) {
            const auto& points = result.busSteps[k].points;
            QVERIFY(result.busSteps[k].pointsCount() >= 2);
            // Each step k must start within 1 m of station k and end within 1 m of station k + 1,
            // after converting map points back to coordinates.
            QVERIFY(MapGeometry::metersBetween(MapGeometry::coordinateForMapPoint(points.first()),
                        result.busStations[k].location)
                < 1);
            QVERIFY(MapGeometry::metersBetween(MapGeometry::coordinateForMapPoint(points.last()),
                        result.busStations[k + 1].location)
                < 1);
        }

        // An unknown uid fails and leaves no stations behind in the reused result object.
        QCOMPARE(MapBusLineSearch::find(city.get(), { "沈阳", "ffffffffffffffffffffffff" }, result),
            int(MapSearchResultNotFound));
        QVERIFY(result.busStations.isEmpty());
        // A valid uid asked for in the wrong city is also not found.
        QCOMPARE(MapBusLineSearch::find(city.get(), { "北京", uid }, result), int(MapSearchResultNotFound));
    }

    void answersComeLaterAndNeverToADestroyedSearch()
    {
        answers = 0;
        MapPoiSearch search;
        search.setDelegate(this);
        QVERIFY(search.poiSearchInCity({ 0, 50, "南河", "沈阳" }));
        // Nothing is delivered during the call; the answer arrives only once events are processed.
        QCOMPARE(answers, 0);
        QTRY_COMPARE(answers, 1);
        QCOMPARE(lastError, int(MapSearchNoError));

        // A blank keyword is rejected up front.
        QVERIFY(!search.poiSearchInCity({ 0, 50, "  ", "沈阳" }));
        {
            MapPoiSearch gone;
            gone.setDelegate(this);
            QVERIFY(gone.poiSearchInCity({ 0, 50, "南河", "沈阳" }));
        }
        QCoreApplication::processEvents(); // everything posted so far has run
        // Still one answer: neither the blank search nor the destroyed search delivered anything.
        QCOMPARE(answers, 1);
    }

    void damagedCityFiles_data()
    {
        // Each row breaks one rule of the format. The rows are truncated JSON, a missing center,
        // and a station lacking lat and lng. The last two are a line naming a station b that is
        // never defined, and a course point with only one number.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray("{\"city\": ");
        QTest::newRow("no centre") << QByteArray(R"J({"city": "沈阳", "stations": []})J");
        QTest::newRow("station without position") << QByteArray(
            R"J({"city": "沈阳", "center": {"lat": 41, "lng": 123}, "stations": [{"uid": "a", "name": "甲"}]})J");
        QTest::newRow("line naming an unknown station")
            << QByteArray(R"J({"city": "沈阳", "center": {"lat": 41, "lng": 123},
                "stations": [{"uid": "a", "name": "甲", "lat": 41, "lng": 123}],
                "lines": [{"uid": "l", "name": "1路(甲-乙)", "stations": ["a", "b"],
                           "course": [[41, 123], [41.1, 123]]}]})J");
        QTest::newRow("course point that is not a pair")
            << QByteArray(R"J({"city": "沈阳", "center": {"lat": 41, "lng": 123},
                "stations": [{"uid": "a", "name": "甲", "lat": 41, "lng": 123},
                             {"uid": "b", "name": "乙", "lat": 41.1, "lng": 123}],
                "lines": [{"uid": "l", "name": "1路(甲-乙)", "stations": ["a", "b"],
                           "course": [[41, 123], [41.1]]}]})J");
    }

    void damagedCityFiles()
    {
        QFETCH(QByteArray, json);
        QString error;
        QVERIFY(!MapCityData::fromJson(json, &error));
        // Each rejection must also explain itself through the error string.
        QVERIFY(!error.isEmpty());
    }

    void missingCityAnswersWithAnError()
    {
        QVERIFY(!MapCityData::fromFile(QStringLiteral(VELTO_TEST_DATA "/city/none.json")));
        MapPoiResult result;
        // A null city answers with MapSearchNoCityData instead of a not-found result.
        QCOMPARE(MapPoiSearch::find(nullptr, { 0, 50, "南河", "沈阳" }, result), int(MapSearchNoCityData));
    }

    void demoCityLoads()
    {
        QString error;
        // The demo city is read from the Qt resource system, not from the test data folder.
        const auto demo = MapCityData::fromFile(QStringLiteral(":/city/shenyang.json"), &error);
        QVERIFY2(demo, qPrintable(error));
        QVERIFY(demo->lines.size() >= 24);
        for (const auto& line : demo->lines) {
            // stationMeters starts at 0 and rises strictly, so no two stations along a line share
            // a distance.
            QVERIFY(line.stationMeters.first() == 0);
            for (int k = 1; k < line.stationMeters.size(); ++k)
                QVERIFY(line.stationMeters[k] > line.stationMeters[k - 1]);
        }
    }
};

QTEST_GUILESS_MAIN(TestMapSearch)
#include "tst_mapsearch.moc"
