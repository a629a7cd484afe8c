/*
 * Checks a searcher that answers place, transit and bus-line searches later, through a delegate,
 * against a city read from a test data file and shared before any test runs. Screen stands in for
 * the delegate and records every answer with the request and response codes it came with. placeAt
 * turns a station name into a start or end point. The tests cover results and failure codes, the
 * single stored request code, and how long a searcher lives: until its pending answers are
 * delivered, and no longer once a search is refused.
 */
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapPoiResult.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "search/BDSearcher.h"

#include <QtTest>

namespace {

// A screen as the searcher sees it: a QObject that receives the answers.
class Screen : public QObject, public ProviderDelegate {
public:
    // One delegate call, kept in arrival order so tests can index answers by position.
    struct Answer {
        qint64 requestCode;
        qint64 responseCode;
        std::any result;
    };
    QList<Answer> answers;

    // Takes the request code from the task at answer time, so it shows whatever code the searcher
    // held then, not necessarily the one passed to the search.
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override
    {
        answers.append({ task->requestCode, responseCode, result });
    }
};

// Builds a point from the first station with that name, taking the city's name and the station's
// coordinates. An unknown name gives a default place rather than failing here.
MapPoiInfo placeAt(const MapCityData& city, const QString& name)
{
    for (const auto& station : city.stations)
        if (station.name == name) {
            MapPoiInfo poi;
            poi.name = name;
            poi.city = city.city;
            poi.pt = station.pt;
            return poi;
        }
    return {};
}

} // namespace

class TestBDSearcher : public QObject {
    Q_OBJECT

    std::shared_ptr<const MapCityData> city;

private Q_SLOTS:
    // Runs once before all tests; if the file cannot be read, QVERIFY fails here and no test below
    // runs on a missing city.
    void initTestCase()
    {
        city = MapCityData::fromFile(QStringLiteral(VELTO_TEST_DATA "/city/grid.json"));
        QVERIFY(city);
        MapCityData::setShared(city);
    }

    void eachSearchAnswersWithItsResult()
    {
        Screen screen;
        auto searcher = std::make_shared<BDSearcher>();
        searcher->setProviderDelegate(&screen);

        // "南河" is expected to match exactly two places in this grid city, answered with response
        // code 0.
        QVERIFY(searcher->poiSearchInCity(0, "沈阳", "南河"));
        // The answer arrives later through the event loop, so QTRY_COMPARE keeps processing events
        // until it comes or the default timeout passes.
        QTRY_COMPARE(screen.answers.size(), 1);
        QCOMPARE(screen.answers[0].responseCode, 0);
        const auto places = std::any_cast<std::shared_ptr<MapPoiResult>>(screen.answers[0].result);
        QCOMPARE(places->poiInfoList.size(), 2);

        // Request code 1 here, unlike the 0 before, so the check below shows the answer carries
        // the code of this search.
        QVERIFY(searcher->transitSearch(1, "沈阳", placeAt(*city, "西门"), placeAt(*city, "南门")));
        QTRY_COMPARE(screen.answers.size(), 2);
        QCOMPARE(screen.answers[1].requestCode, 1);
        QCOMPARE(screen.answers[1].responseCode, 0);
        const auto plans = std::any_cast<std::shared_ptr<MapTransitRouteResult>>(screen.answers[1].result);
        QVERIFY(!plans->routes.isEmpty());
        // The first plan starts at the named start station, so the start point's name becomes the
        // route's starting title.
        QCOMPARE(plans->routes.first()->starting->title, QStringLiteral("西门"));

        // The city's own first line uid is used so the answer can be matched back to it by uid.
        QVERIFY(searcher->busLineSearch(0, "沈阳", city->lines.first().uid));
        QTRY_COMPARE(screen.answers.size(), 3);
        const auto line = std::any_cast<std::shared_ptr<MapBusLineResult>>(screen.answers[2].result);
        QCOMPARE(line->uid, city->lines.first().uid);
    }

    void failuresAnswerCodeOneWithTheKitsResult()
    {
        Screen screen;
        auto searcher = std::make_shared<BDSearcher>();
        searcher->setProviderDelegate(&screen);
        // An unknown place still answers, with code 1 and a non-null but empty result, rather than
        // being refused.
        QVERIFY(searcher->poiSearchInCity(0, "沈阳", "没有这个地方"));
        QVERIFY(searcher->busLineSearch(0, "沈阳", "000000000000000000000000"));
        QTRY_COMPARE(screen.answers.size(), 2);
        QCOMPARE(screen.answers[0].responseCode, 1);
        const auto places = std::any_cast<std::shared_ptr<MapPoiResult>>(screen.answers[0].result);
        QVERIFY(places && places->poiInfoList.isEmpty());
        QCOMPARE(screen.answers[1].responseCode, 1);
        // The failed line search also delivers a line result object, not an empty std::any.
        QVERIFY(std::any_cast<std::shared_ptr<MapBusLineResult>>(screen.answers[1].result));
    }

    // One stored code for all three searches: an answer carries the code of the last search started.
    void answerCarriesTheLastCode()
    {
        Screen screen;
        auto searcher = std::make_shared<BDSearcher>();
        searcher->setProviderDelegate(&screen);
        // The stored code starts at 0 before any search.
        QCOMPARE(searcher->getRequestCode(), 0);
        // Code 1 is stored, then the bus-line search stores 0 before either answer arrives, so
        // both answers report 0.
        QVERIFY(searcher->transitSearch(1, "沈阳", placeAt(*city, "西门"), placeAt(*city, "东门")));
        QVERIFY(searcher->busLineSearch(0, "沈阳", city->lines.first().uid));
        QTRY_COMPARE(screen.answers.size(), 2);
        QCOMPARE(screen.answers[0].requestCode, 0);
        QCOMPARE(screen.answers[1].requestCode, 0);
        // The transit search is planned on the thread pool: the two answers may come in either order.
        QVERIFY(std::any_cast<std::shared_ptr<MapTransitRouteResult>>(&screen.answers[0].result)
            || std::any_cast<std::shared_ptr<MapTransitRouteResult>>(&screen.answers[1].result));
    }

    void livesUntilItsAnswerThenIsFreed()
    {
        Screen screen;
        std::weak_ptr<BDSearcher> watch;
        {
            // The inner scope drops the only pointer the test holds, leaving only what the pending
            // searches keep.
            auto searcher = std::make_shared<BDSearcher>();
            searcher->setProviderDelegate(&screen);
            watch = searcher;
            QVERIFY(searcher->poiSearchInCity(0, "沈阳", "南河"));
            QVERIFY(searcher->busLineSearch(0, "沈阳", city->lines.first().uid));
        }
        // Still alive after the scope ends: something tied to the two pending searches holds a
        // reference.
        QVERIFY(!watch.expired());
        QTRY_COMPARE(screen.answers.size(), 2);
        // Once both answers are delivered, the last reference goes and the searcher is freed.
        QVERIFY(watch.expired());
    }

    void refusedSearchKeepsNothingAlive()
    {
        Screen screen;
        auto searcher = std::make_shared<BDSearcher>();
        searcher->setProviderDelegate(&screen);
        std::weak_ptr<BDSearcher> watch = searcher;
        // An empty keyword or uid is refused at once: the call returns false and nothing is left
        // pending.
        QVERIFY(!searcher->poiSearchInCity(0, "沈阳", ""));
        QVERIFY(!searcher->busLineSearch(0, "沈阳", ""));
        // With nothing pending, dropping the test's pointer frees the searcher straight away.
        searcher.reset();
        QVERIFY(watch.expired());
        QCoreApplication::processEvents(); // everything posted so far has run
        QVERIFY(screen.answers.isEmpty());
    }

    void screenClosedBeforeTheAnswerGetsNothing()
    {
        // Held on the heap so it can be destroyed while the transit search is still being planned.
        auto screen = std::make_unique<Screen>();
        std::weak_ptr<BDSearcher> watch;
        {
            auto searcher = std::make_shared<BDSearcher>();
            searcher->setProviderDelegate(screen.get());
            watch = searcher;
            QVERIFY(searcher->transitSearch(1, "沈阳", placeAt(*city, "西门"), placeAt(*city, "南门")));
        }
        screen.reset(); // a call now would reach freed memory (and the address sanitizer would say so)
        // Waiting for the searcher to be freed shows that the transit search has ended. The test
        // passes only if that ending reaches nothing through the pointer to the destroyed screen.
        QTRY_VERIFY(watch.expired());
    }

    void theInterfaceAloneDoesNothing()
    {
        // The base type can be constructed on its own, and each of its searches returns false.
        SearcherInterface base;
        QVERIFY(!base.poiSearchInCity(0, "沈阳", "南河"));
        QVERIFY(!base.transitSearch(1, "沈阳", {}, {}));
        QVERIFY(!base.busLineSearch(0, "沈阳", "x"));
    }
};

// No GUI is needed: a core application's event loop delivers the answers.
QTEST_GUILESS_MAIN(TestBDSearcher)
#include "tst_bdsearcher.moc"
