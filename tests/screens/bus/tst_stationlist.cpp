// The station choice screen: its rows, and what a pick does by the screen's role (choosing the start
// or the end) and by whether the other end has a position: plan at once, or search the other end's
// places and open a second choice with the roles swapped. Searches run on the map kit's demo city.
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/Reachability.h"
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapPoiResult.h"
#include "platform/mapkit/MapPoiSearch.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "screens/bus/StationListViewController.h"
#include "screens/bus/TransitListViewController.h"
#include "store/FavoriteProvider.h"

#include <QtTest>

namespace {

// Runs a place search on the shared city data for the keyword and returns the filled result. Tests
// use it either as the candidate list or to take a first place that has a position.
std::shared_ptr<MapPoiResult> placesFor(const QString& keyword)
{
    auto found = std::make_shared<MapPoiResult>();
    MapPoiSearch::find(MapCityData::shared().get(), { 0, 50, keyword, QStringLiteral("沈阳") }, *found);
    return found;
}

} // namespace

class TestStationList : public QObject {
    Q_OBJECT

    std::unique_ptr<RootHarness> app;
    FixedReachability online { 1 };

    // Opens a station choice whose action is 0 or 1, the titles showing 0 as "选择起点" and 1 as
    // "选择终点". The other end goes in mTag and the candidate places in mObjs. The returned pointer
    // is null when the top page is not a StationListViewController.
    StationListViewController* openChoice(
        int action, const MapPoiInfo& other, const std::shared_ptr<MapPoiResult>& candidates)
    {
        auto filter = std::make_shared<FilterObj>();
        filter->mFlag = 3;
        filter->mAction = action;
        filter->mTag = other;
        filter->mObjs = candidates;
        app->root()->showPage(app->top(), new StationListViewController, filter);
        app->settle();
        return qobject_cast<StationListViewController*>(app->top());
    }

private Q_SLOTS:
    void init()
    {
        Reachability::setShared(&online);
        app = std::make_unique<RootHarness>();
    }
    void cleanup()
    {
        app.reset();
        Reachability::setShared(nullptr);
    }

    // epoitype 1 adds "(公交站)" to the title and 3 adds "(地铁站)". Kinds 0 and 2 show the bare name,
    // while the address is shown as given under tag 2000.
    void rows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("title");
        QTest::newRow("bus station") << 1 << "113路;222路" << "北站(公交站)";
        QTest::newRow("subway station") << 3 << "1号线" << "北站(地铁站)";
        QTest::newRow("place without address") << 0 << "" << "北站";
        QTest::newRow("a line is shown plain") << 2 << "x" << "北站";
    }
    void rows()
    {
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(QString, title);
        auto result = std::make_shared<MapPoiResult>();
        MapPoiInfo poi;
        poi.name = QStringLiteral("北站");
        poi.epoitype = kind;
        poi.address = address;
        result->poiInfoList = { poi };
        StationListViewController* choice = openChoice(1, MapPoiInfo(), result);
        QCOMPARE(choice->getBackTitle(), QStringLiteral("选择终点"));
        QCOMPARE(ScreenProbe::rowLabelText(choice->getTableView(), 0, 1000), title);
        QCOMPARE(ScreenProbe::rowLabelText(choice->getTableView(), 0, 2000), address);
    }

    // An empty result still gives three sections, each with no rows.
    void emptyResult()
    {
        StationListViewController* choice = openChoice(0, MapPoiInfo(), std::make_shared<MapPoiResult>());
        QCOMPARE(choice->getBackTitle(), QStringLiteral("选择起点"));
        QCOMPARE(choice->numberOfSectionsInTableView(choice->getTableView()), 3);
        for (int section = 0; section < 3; ++section)
            QCOMPARE(choice->getTableView()->numberOfRowsInSection(section), 0);
    }

    // The pick is stored first, before the search answers; the plan list gets (start, end) in that
    // order whatever the screen chose; an end without a position is searched first.
    void picking_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("otherHasPosition");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QString>("ends");
        QTest::newRow("choosing the start, the end known: plan") << 0 << true << "plans" << "北陵公园→青年公园";
        QTest::newRow("choosing the end, the start known: plan") << 1 << true << "plans" << "青年公园→北陵公园";
        QTest::newRow("choosing the start, the end a bare name: its places") << 0 << false << "stations" << "";
        QTest::newRow("choosing the end, the start a bare name: its places") << 1 << false << "stations" << "";
    }
    void picking()
    {
        QFETCH(int, action);
        QFETCH(bool, otherHasPosition);
        QFETCH(QString, opens);
        QFETCH(QString, ends);
        // With a position, the other end is the first place found for "青年公园". Without one, it is
        // an empty MapPoiInfo carrying only that name.
        MapPoiInfo other = otherHasPosition ? placesFor(QStringLiteral("青年公园"))->poiInfoList.first() : MapPoiInfo();
        if (!otherHasPosition)
            other.name = QStringLiteral("青年公园");
        StationListViewController* choice = openChoice(action, other, placesFor(QStringLiteral("北陵公园")));
        // Right after the tap the choice screen is still on top, yet "北陵公园" is already the first
        // suggestion. The pick is therefore stored before anything opens.
        ScreenProbe::tapRow(choice->getTableView(), { 1, 0 });
        QCOMPARE(app->top(), choice);
        QCOMPARE(FavoriteProvider().getFavorites(FavoriteProvider::Suggests)->first().name, QStringLiteral("北陵公园"));
        QTRY_VERIFY(app->top() != choice);
        app->settle();
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        if (opens == QLatin1String("plans")) {
            auto* plans = qobject_cast<TransitListViewController*>(app->top());
            QVERIFY(plans);
            // The plan list's back title is start→end. With action 0 the pick is the start, giving
            // "北陵公园→青年公园"; with action 1 the order is reversed.
            QCOMPARE(plans->getFromFlag(), 4);
            QCOMPARE(plans->getBackTitle(), ends);
            return;
        }
        auto* second = qobject_cast<StationListViewController*>(app->top());
        QVERIFY(second);
        QCOMPARE(second->getFromFlag(), 4);
        // The second choice swaps the role: action 1 gives station type 0, and action 0 gives 1.
        // It carries the pick, with a nonzero latitude, and lists the other end's places.
        QCOMPARE(second->getStationType(), action == 1 ? 0 : 1);
        QCOMPARE(second->getPoi().name, QStringLiteral("北陵公园"));
        QVERIFY(second->getPoi().pt.latitude != 0);
        QCOMPARE(second->getPoiInfoList().first().name, QStringLiteral("青年公园"));
    }

    // Picking the same place twice keeps it once, first; a failed search leaves the screen as it was.
    void samePlaceTwiceAndAFailedSearch()
    {
        FavoriteProvider store;
        QVERIFY(
            store.insertBDFavorite(placesFor(QStringLiteral("中街"))->poiInfoList.first(), FavoriteProvider::Suggests));
        MapPoiInfo nowhere;
        nowhere.name = QStringLiteral("火星基地");
        StationListViewController* choice = openChoice(0, nowhere, placesFor(QStringLiteral("北陵公园")));
        for (int tap = 0; tap < 2; ++tap) {
            ScreenProbe::tapRow(choice->getTableView(), { 1, 0 });
            QVERIFY(ScreenProbe::isBusy(app->root()));
            QTRY_VERIFY(!ScreenProbe::isBusy(app->root()));
            QVERIFY(ScreenProbe::toastTexts(app->window()).contains(QStringLiteral("没有搜索到相关信息！")));
            QCOMPARE(app->top(), choice);
        }
        const QList<PoiInfo> places = store.getFavorites(FavoriteProvider::Suggests).value();
        QCOMPARE(places.size(), 2);
        QCOMPARE(places.first().name, QStringLiteral("北陵公园"));
        QCOMPARE(places.last().name, QStringLiteral("中街"));
    }
};

QTEST_MAIN(TestStationList)
#include "tst_stationlist.moc"
