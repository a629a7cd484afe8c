/*
 * Tests the map kit as wired through the root container, using a screen stub shown on the top page
 * that records location updates and provider responses. The tests then wait for asynchronous
 * callbacks. One test follows the location walk reaching the screen. One runs a place search
 * through a searcher the screen creates and drops at once. One checks that the searcher is
 * released when its screen is deleted before the search answers.
 */
#include "RootHarness.h"

#include "app/BaseViewController.h"
#include "app/ViewController.h"
#include "platform/mapkit/MapPoiResult.h"
#include "platform/mapkit/MapUserLocation.h"
#include "search/SearcherInterface.h"

#include <QtTest>

namespace {

// Screen stub that reports position 3. It records each response's request code and result code in
// order, plus the coordinate of every location update that carries a MapUserLocationPtr.
class MapScreen : public BaseViewController {
public:
    QList<qint64> responses;
    QList<MapCoordinate> locations;

    qint64 getMyViewPosition() const override { return 3; }
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override
    {
        // Two entries per response, so a single answer to request 0 with code 0 reads { 0, 0 }.
        responses << task->requestCode << responseCode;
        lastResult = result;
    }
    void onLocationChanged(const std::any& userLocation) override
    {
        // Updates holding any other type are ignored, because the pointer form of any_cast yields
        // null instead of throwing.
        if (const auto* location = std::any_cast<MapUserLocationPtr>(&userLocation))
            locations << (*location)->coordinate;
    }
    std::any lastResult;
};

} // namespace

// The map kit as the application wires it: the root container's location service feeding the top
// screen, and the screens' map searcher.
class TestMapKitWiring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theRiderWalksOnTheTopScreen()
    {
        RootHarness app;
        auto* screen = new MapScreen;
        app.root()->showPage(app.top(), screen);
        app.settle();
        // At least two fixes are needed so the first and last can be compared for northward
        // movement.
        QTRY_VERIFY(screen->locations.size() >= 2);
        // The demo walk starts 200 m south of the default centre and heads north.
        QVERIFY(qAbs(screen->locations.first().longitude - 123.476675) < 1e-4);
        QVERIFY(screen->locations.last().latitude > screen->locations.first().latitude);
        const auto mine = std::any_cast<MapUserLocationPtr>(screen->getMyLocation());
        QVERIFY(mine && mine->hasFix());
    }

    void screensSearchThroughTheirOwnSearcher()
    {
        RootHarness app;
        auto* screen = new MapScreen;
        app.root()->showPage(app.top(), screen);
        app.settle();
        QVERIFY(screen->createMKSearcher()->poiSearchInCity(0, "沈阳", "市府广场")); // the searcher is dropped at once
        // Request code 0 followed by response code 0, in the order onProviderResponse appends
        // them.
        QTRY_COMPARE(screen->responses, (QList<qint64> { 0, 0 }));
        const auto places = std::any_cast<std::shared_ptr<MapPoiResult>>(screen->lastResult);
        QCOMPARE(places->poiInfoList.first().name, QStringLiteral("市府广场"));
    }

    void aScreenGoneBeforeTheAnswerGetsNothing()
    {
        auto* screen = new MapScreen;
        std::weak_ptr<SearcherInterface> watch;
        {
            auto searcher = screen->createMKSearcher();
            watch = searcher;
            QVERIFY(searcher->busLineSearch(0, "沈阳", "no such line"));
        }
        delete screen;
        // QTRY_VERIFY keeps processing events until the searcher has no owner left once the screen
        // is gone.
        QTRY_VERIFY(watch.expired());
    }
};

QTEST_MAIN(TestMapKitWiring)
#include "tst_mapkitwiring.moc"
