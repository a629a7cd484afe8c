// Route planning against velto-devserver and the map kit's demo city: the rider opens the planning
// map from the home screen, types two places, picks each among the candidates, reads the plans, opens
// one step by step and opens the real-time buses of its first bus ride at the boarding stop.
#include "DevServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "controls/UIButtonEx.h"
#include "controls/UITextFieldEx.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/ViewTag.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "screens/bus/MainViewController.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/StationListViewController.h"
#include "screens/bus/TransitDetailViewController.h"
#include "screens/bus/TransitListViewController.h"
#include "store/FavoriteProvider.h"

#include <QtTest>

namespace {
// Types over the field's whole text, as a rider does (a position may have filled the start already).
void typeOver(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}
} // namespace

class TestRouteEndToEnd : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DevServer> server;
    std::unique_ptr<RootHarness> app;
    FixedReachability online { 1 };

    // Picks the candidate of that name on the station choice screen now on top.
    void pick(const QString& name)
    {
        auto* screen = qobject_cast<StationListViewController*>(app->top());
        QVERIFY(screen);
        int row = -1;
        for (int i = 0; i < screen->getPoiInfoList().size() && row < 0; ++i) {
            if (screen->getPoiInfoList().at(i).name == name)
                row = i;
        }
        QVERIFY2(row >= 0, qPrintable(name));
        ScreenProbe::tapRow(screen->getTableView(), { 1, row });
    }

private Q_SLOTS:
    void initTestCase()
    {
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
    }
    void init()
    {
        Reachability::setShared(&online);
        server = std::make_unique<DevServer>();
        QVERIFY(server->isRunning());
        QVERIFY(server->setClock(8 * 3600));
        app = std::make_unique<RootHarness>();
        app->home.writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\n");
    }
    void cleanup()
    {
        app.reset();
        server.reset();
        Reachability::setShared(nullptr);
    }

    void planOpenAndFollowARide()
    {
        // The home screen's "我要去" entry opens the map in planning mode.
        auto* home = qobject_cast<MainViewController*>(app->top());
        QVERIFY(home);
        home->myGotoClick();
        app->settle();
        auto* map = qobject_cast<MapViewController*>(app->top());
        QVERIFY(map);
        QCOMPARE(map->mode(), MapViewController::Planning);

        // Two typed places: the start's candidates first, then the end's.
        typeOver(map->getStartTextField(), QStringLiteral("北陵公园"));
        typeOver(map->getEndTextField(), QStringLiteral("青年公园"));
        QTest::mouseClick(map->getSearchButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<StationListViewController*>(app->top()));
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        QCOMPARE(qobject_cast<StationListViewController*>(app->top())->getStationType(), 0);
        pick(QStringLiteral("北陵公园"));
        QTRY_VERIFY(app->top() != nullptr && app->top()->getFromFlag() == 4);
        QCOMPARE(qobject_cast<StationListViewController*>(app->top())->getStationType(), 1);
        pick(QStringLiteral("青年公园"));
        QTRY_VERIFY(qobject_cast<TransitListViewController*>(app->top()));
        app->settle();
        QVERIFY(!ScreenProbe::isBusy(app->root()));

        // Both picks are planning places now, the last one first; the search is in the route history.
        const auto places = FavoriteProvider().getFavorites(FavoriteProvider::Suggests).value_or(QList<PoiInfo>());
        QCOMPARE(places.size(), 2);
        QCOMPARE(places.first().name, QStringLiteral("青年公园"));
        const auto history = FavoriteProvider().getFavorites(FavoriteProvider::Historys).value_or(QList<PoiInfo>());
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().name, QStringLiteral("北陵公园@青年公园"));

        // The plans, titled by the lines they ride.
        auto* list = qobject_cast<TransitListViewController*>(app->top());
        QCOMPARE(list->getStartPoi().name, QStringLiteral("北陵公园"));
        QCOMPARE(list->getEndPoi().name, QStringLiteral("青年公园"));
        const auto& routes = list->getTransitResult()->routes;
        QVERIFY(!routes.isEmpty());
        int rideRow = -1;
        for (int i = 0; i < routes.size() && rideRow < 0; ++i) {
            for (const MapTransitStepPtr& step : routes.at(i)->steps) {
                if (step->stepType == MapTransitStep::Bus)
                    rideRow = i;
            }
        }
        QVERIFY(rideRow >= 0);
        QVERIFY(!ScreenProbe::rowLabelText(list->getTableView(), rideRow, 1000).isEmpty());
        QVERIFY(ScreenProbe::rowLabelText(list->getTableView(), rideRow, 2000).contains(QStringLiteral("到达")));

        // One plan step by step: its first bus ride opens the real-time screen at the boarding stop.
        ScreenProbe::tapRow(list->getTableView(), { 1, rideRow });
        app->settle();
        auto* detail = qobject_cast<TransitDetailViewController*>(app->top());
        QVERIFY(detail);
        KitButton* ride = nullptr;
        QString boarding;
        QString lineUid;
        const auto& steps = detail->getRoute()->steps;
        qsizetype firstRide = -1;
        for (qsizetype k = 0; k < steps.size() && firstRide < 0; ++k) {
            if (steps.at(k)->stepType == MapTransitStep::Bus) {
                firstRide = k;
                boarding = steps.at(k)->entrance->title;
                lineUid = steps.at(k)->vehicleInfo->uid;
            }
        }
        for (QWidget* block : detail->getBlocks()) {
            if (auto* button = qobject_cast<KitButton*>(block); button && ViewTag::tag(button) == firstRide)
                ride = button;
        }
        QVERIFY(ride);
        QVERIFY(boarding.endsWith(QStringLiteral("站")));
        QTest::mouseClick(ride, Qt::LeftButton, {}, QPoint(ride->width() / 2, 30));
        QTRY_VERIFY(qobject_cast<RealBusViewController*>(app->top()));
        app->settle();
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        auto* realBus = qobject_cast<RealBusViewController*>(app->top());
        QCOMPARE(realBus->getBusLineResult()->uid, lineUid);
        QCOMPARE(realBus->getCurStation(), boarding.chopped(1));
        QString pairUid;
        for (const auto& line : MapCityData::shared()->lines) {
            if (line.uid == lineUid)
                pairUid = line.pairUid;
        }
        QCOMPARE(realBus->getBusRid(), pairUid);
    }

    // Two places with no plan between them: the rider reads the failure, nothing stays busy.
    void noPlanShowsTheFailure()
    {
        app->root()->showPage(app->top(), new MapViewController);
        app->settle();
        auto* map = qobject_cast<MapViewController*>(app->top());
        QVERIFY(map);
        typeOver(map->getStartTextField(), QStringLiteral("中街"));
        typeOver(map->getEndTextField(), QStringLiteral("中街"));
        map->doSearch();
        QTRY_VERIFY(qobject_cast<StationListViewController*>(app->top()));
        pick(QStringLiteral("中街"));
        QTRY_VERIFY(app->top()->getFromFlag() == 4);
        pick(QStringLiteral("中街"));
        QTRY_VERIFY(ScreenProbe::toastTexts(app->window()).contains(QStringLiteral("没有搜索到相关信息！")));
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        QVERIFY(qobject_cast<StationListViewController*>(app->top()));
    }
};

QTEST_MAIN(TestRouteEndToEnd)
#include "tst_routeendtoend.moc"
