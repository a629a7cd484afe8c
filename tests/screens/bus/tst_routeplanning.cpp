// The map screen in planning mode: the search box's decisions (what a search sends and which screen
// its answer opens), the list of planning places (sizing, keyboard, clearing) and the swap. Searches
// run on the map kit's demo city.
#include "RootHarness.h"
#include "ScreenProbe.h"
#include "SilentPositionSource.h"

#include "app/ViewController.h"
#include "controls/UIButtonEx.h"
#include "controls/UITextFieldEx.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KeyboardNotifier.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/Reachability.h"
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapLocationService.h"
#include "platform/mapkit/MapPoiResult.h"
#include "platform/mapkit/MapPoiSearch.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "platform/mapkit/MapUserLocation.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/StationListViewController.h"
#include "screens/bus/TransitListViewController.h"
#include "store/FavoriteProvider.h"

#include <QtTest>

namespace {

MapPoiInfo placeNamed(const QString& name)
{
    MapPoiResult found;
    MapPoiSearch::find(MapCityData::shared().get(), { 0, 50, name, QStringLiteral("沈阳") }, found);
    return found.poiInfoList.value(0);
}

// Stores the planning places, the first given ends up first.
void storePlaces(const QStringList& names)
{
    FavoriteProvider store;
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        QVERIFY(store.insertBDFavorite(placeNamed(*it), FavoriteProvider::Suggests));
}

// Text typed into a field as an input method commits it (QTest's key clicks know only ASCII).
void typeInto(QLineEdit* field, const QString& text)
{
    if (text.isEmpty())
        return;
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

int countCalls(const QString& call)
{
    return int(ScreenProbe::analyticsCalls().count(call));
}

} // namespace

class TestRoutePlanning : public QObject {
    Q_OBJECT

    std::unique_ptr<RootHarness> app;
    FixedReachability network { 1 };

    MapViewController* openMap()
    {
        app->root()->showPage(app->top(), new MapViewController);
        app->settle();
        return qobject_cast<MapViewController*>(app->top());
    }

    void setRiderAt(const MapCoordinate& at)
    {
        auto location = std::make_shared<MapUserLocation>();
        location->coordinate = at;
        app->root()->didUpdateUserLocation(MapUserLocationPtr(location), at.latitude, at.longitude);
    }

    // Gives the field the planning place of that row, as a rider picks it from the list.
    void pickPlace(MapViewController* map, UITextFieldEx* field, int row)
    {
        map->textFieldDidBeginEditing(field);
        QVERIFY(!map->getSuggestView()->isHidden());
        ScreenProbe::tapRow(map->getSuggestTableView(), { 0, row });
        QVERIFY(map->getSuggestView()->isHidden());
    }

private Q_SLOTS:
    void init()
    {
        network.status = 1;
        Reachability::setShared(&network);
        // The rider's position comes only from the tests (the demo walk would fill the start field).
        MapLocationService::setSourceFactory([]() { return std::make_unique<SilentPositionSource>(); });
        app = std::make_unique<RootHarness>();
        QVERIFY(!app->root()->getMyLocation().has_value());
    }
    void cleanup()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(1, false);
        app.reset();
        MapLocationService::setSourceFactory(nullptr);
        Reachability::setShared(nullptr);
    }

    // What a search does, by what the two fields hold: a place (picked, or the rider's position) or
    // only typed text.
    void searchDecisions_data()
    {
        QTest::addColumn<QString>("start"); // "@here": the rider's position; "#N": planning place N; else typed
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("typedAfter"); // typed into the start field after it was filled, or a backspace
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("opens"); // "", "stations" or "plans"
        QTest::addColumn<int>("action"); // the station choice's mAction
        QTest::addColumn<QString>("fixedEnd"); // the other end handed to the station choice, or the plan's ends

        QTest::newRow("empty start") << "" << "中街" << "" << true << "请输入起点" << "" << 0 << "";
        QTest::newRow("empty end") << "中街" << "" << "" << true << "请输入终点" << "" << 0 << "";
        QTest::newRow("both empty: the start's placeholder") << "" << "" << "" << true << "请输入起点" << "" << 0 << "";
        QTest::newRow("offline: nothing is sent") << "北陵公园" << "青年公园" << "" << false << "" << "" << 0 << "";
        QTest::newRow("my position and a typed end: the end's places")
            << "@here" << "青年公园" << "" << true << "" << "stations" << 1 << "我的位置";
        QTest::newRow("two typed ends: the start's places, the end as a bare name")
            << "北陵公园" << "青年公园" << "" << true << "" << "stations" << 0 << "青年公园";
        QTest::newRow("two planning places: the plans") << "#0" << "#1" << "" << true << "" << "plans" << 0
                                                        << "北陵公园→青年公园";
        QTest::newRow("a place edited by one character is typed text again")
            << "#0" << "#1" << "<backspace>" << true << "" << "stations" << 0 << "青年公园";
        QTest::newRow("a keyword that finds nothing") << "火星基地"
                                                      << "青年公园"
                                                      << "" << true << "没有搜索到相关信息！"
                                                      << "" << 0 << "";
        QTest::newRow("a keyword of blanks is refused at once") << "  "
                                                                << "青年公园"
                                                                << "" << true << "没有搜索到相关信息！"
                                                                << "" << 0 << "";
    }
    void searchDecisions()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, typedAfter);
        QFETCH(bool, online);
        QFETCH(QString, toast);
        QFETCH(QString, opens);
        QFETCH(int, action);
        QFETCH(QString, fixedEnd);

        storePlaces({ QStringLiteral("北陵公园"), QStringLiteral("青年公园") });
        if (start == QLatin1String("@here"))
            setRiderAt({ 41.725297, 123.476675 });
        MapViewController* map = openMap();
        QVERIFY(map);
        QCOMPARE(map->mode(), MapViewController::Planning);
        for (auto [field, text] :
            { std::pair { map->getStartTextField(), start }, std::pair { map->getEndTextField(), end } }) {
            if (text.startsWith(QLatin1Char('#')))
                pickPlace(map, field, text.mid(1).toInt());
            else if (text != QLatin1String("@here"))
                typeInto(field, text);
        }
        if (typedAfter == QLatin1String("<backspace>"))
            QTest::keyClick(map->getStartTextField(), Qt::Key_Backspace);
        else
            typeInto(map->getStartTextField(), typedAfter);
        network.status = online ? 1 : 0;

        QTest::mouseClick(map->getSearchButton(), Qt::LeftButton);
        if (!opens.isEmpty()) {
            QTRY_VERIFY(app->top() != map);
            app->settle();
        } else if (!toast.isEmpty()) {
            QTRY_VERIFY(ScreenProbe::toastTexts(app->window()).contains(toast));
        } else {
            QCOMPARE(AlertView::visibleAlerts().size(), 1); // the network check's own alert
            QTest::qWait(50);
        }
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        if (opens.isEmpty()) {
            QCOMPARE(app->top(), map);
            return;
        }
        if (opens == QLatin1String("stations")) {
            auto* stations = qobject_cast<StationListViewController*>(app->top());
            QVERIFY(stations);
            QCOMPARE(stations->getFromFlag(), 3);
            QCOMPARE(stations->getStationType(), action);
            QCOMPARE(stations->getPoi().name, fixedEnd);
            QVERIFY(!stations->getPoiInfoList().isEmpty());
            // The candidates are the places of the end that held only text.
            const QString lookedUp = action == 1 ? map->getEndTextField()->text() : map->getStartTextField()->text();
            QCOMPARE(stations->getPoiInfoList().first().name.left(2), lookedUp.left(2));
        } else {
            auto* plans = qobject_cast<TransitListViewController*>(app->top());
            QVERIFY(plans);
            QCOMPARE(plans->getFromFlag(), 3);
            QCOMPARE(plans->getBackTitle(), fixedEnd);
            QVERIFY(!plans->getTransitResult()->routes.isEmpty());
        }
    }

    // The list opens only with planning places, sized to its rows; a keyboard shortens it (the first
    // height measured is kept) and its hiding gives the room back.
    void suggestionListSizing_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        QTest::newRow("none: no list, no clear row") << 0 << 0 << -1;
        QTest::newRow("four: 4 x 35 + 28 + 1") << 4 << 5 << 169;
        QTest::newRow("ten, the store's cap") << 10 << 11 << 379;
    }
    void suggestionListSizing()
    {
        QFETCH(int, places);
        QFETCH(int, rows);
        QFETCH(int, height);
        const QStringList names { "北陵公园", "青年公园", "中街", "沈阳故宫", "沈阳站", "沈阳北站", "五里河公园",
            "东北大学", "中山公园", "八一公园" };
        storePlaces(names.mid(0, places));
        MapViewController* map = openMap();
        QCOMPARE(map->getSuggestTableView()->numberOfRowsInSection(0), rows);
        map->textFieldDidBeginEditing(map->getStartTextField());
        if (height < 0) {
            QVERIFY(map->getSuggestView()->isHidden());
            QCOMPARE(map->getInputFlag(), -1);
            return;
        }
        QVERIFY(!map->getSuggestView()->isHidden());
        QCOMPARE(map->getSuggestView()->height(), height);
        QCOMPARE(map->getSuggestTableView()->height(), height - 1);
        QCOMPARE(map->getSuggestView()->y(), map->getStartTextField()->geometry().bottom() + 1);

        const int fieldBottom = map->getStartTextField()->geometry().bottom() + 1;
        const int roomAbove216 = int(map->getMyHeight()) - fieldBottom - 10 - 216;
        NotificationCenter::defaultCenter().postNotificationName(
            KeyboardNotifier::willShowNotification, QRectF(0, 352, 320, 216));
        QTRY_COMPARE(map->getSuggestView()->height(), std::min(height, roomAbove216));
        QCOMPARE(map->getKeyboardHeight(), 216.0);
        NotificationCenter::defaultCenter().postNotificationName(
            KeyboardNotifier::willShowNotification, QRectF(0, 268, 320, 300));
        QTRY_COMPARE(map->getSuggestView()->height(), std::min(height, roomAbove216));
        NotificationCenter::defaultCenter().postNotificationName(
            KeyboardNotifier::willHideNotification, QRectF(0, 568, 320, 216));
        QCOMPARE(map->getSuggestView()->height(), height);

        // The end field's list stands under the end field.
        map->textFieldDidBeginEditing(map->getEndTextField());
        QCOMPARE(map->getInputFlag(), 1);
        QCOMPARE(map->getSuggestView()->y(), map->getEndTextField()->geometry().bottom() + 1);

        // Gone screens hear no keyboard.
        app->root()->goBack();
        app->settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NotificationCenter::defaultCenter().postNotificationName(
            KeyboardNotifier::willShowNotification, QRectF(0, 352, 320, 216));
    }

    // A place row ends in its half-point line, drawn on the row's last pixel row; the clear row
    // has none.
    void suggestionRowsEndInALine()
    {
        storePlaces({ QStringLiteral("北陵公园"), QStringLiteral("中街") });
        MapViewController* map = openMap();
        map->textFieldDidBeginEditing(map->getStartTextField());
        TableView* table = map->getSuggestTableView();
        const QImage drawn = table->grab().toImage();
        const int x = table->width() - 20; // right of the names
        const auto lightness = [&drawn, x](int y) { return drawn.pixelColor(x, y).lightness(); };
        for (int foot : { 34, 69 }) {
            QVERIFY2(lightness(foot) < lightness(foot - 4) - 30,
                qPrintable(
                    QStringLiteral("y %1: %2 against %3").arg(foot).arg(lightness(foot)).arg(lightness(foot - 4))));
        }
        QCOMPARE(lightness(70 + 27), lightness(70 + 23));
    }

    // Focusing the field whose list is open logs nothing more; a place row fills the field.
    void focusAndPick()
    {
        storePlaces({ QStringLiteral("北陵公园"), QStringLiteral("中街") });
        MapViewController* map = openMap();
        const QString history = QStringLiteral("endEvent\tPRAXO_ANALYTICS_MYGOTO_CLICK_HISTORY");
        const int before = countCalls(history);
        map->textFieldDidBeginEditing(map->getEndTextField());
        map->textFieldDidBeginEditing(map->getEndTextField());
        QCOMPARE(countCalls(history), before + 1);
        QCOMPARE(
            ScreenProbe::rowLabelText(map->getSuggestTableView(), 1, 1000), QStringLiteral("<none>")); // section 0 only
        ScreenProbe::tapRow(map->getSuggestTableView(), { 0, 1 });
        QCOMPARE(map->getEndTextField()->text(), QStringLiteral("中街"));
        QVERIFY(map->getEndPoi() && map->getEndPoi()->pt.latitude != 0);
        QVERIFY(!map->getStartPoi());
        QCOMPARE(map->getInputFlag(), -1);
        // Typing in the field forgets its place.
        typeInto(map->getEndTextField(), QStringLiteral("x"));
        QVERIFY(!map->getEndPoi());
    }

    // The list opens when the rider begins editing a field, by a click or by typing, never because
    // the screen gave a field the focus as it appeared: opened from the home, or come back to from
    // the station choice. A click on the end field then opens the end field's list.
    void listOpensOnTheRidersClickOrTyping()
    {
        storePlaces({ QStringLiteral("北陵公园"), QStringLiteral("中街") });
        setRiderAt({ 41.725297, 123.476675 });
        const QString history = QStringLiteral("endEvent\tPRAXO_ANALYTICS_MYGOTO_CLICK_HISTORY");
        const int before = countCalls(history);
        // An active window, as the rider's: the focus moves within it as screens come and go.
        app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app->window()));
        MapViewController* map = openMap();
        QVERIFY(map->getSuggestView()->isHidden());
        QCOMPARE(map->getInputFlag(), -1);
        QCOMPARE(countCalls(history), before);

        QTest::mouseClick(map->getEndTextField(), Qt::LeftButton);
        QVERIFY(!map->getSuggestView()->isHidden());
        QCOMPARE(map->getInputFlag(), 1);
        QCOMPARE(map->getSuggestView()->y(), map->getEndTextField()->geometry().bottom() + 1);
        QCOMPARE(countCalls(history), before + 1);
        QCOMPARE(map->getStartTextField()->text(), QStringLiteral("我的位置"));

        // Back from the station choice: no list.
        map->hideSuggestView(true);
        map->getStartTextField()->setText(QString());
        typeInto(map->getStartTextField(), QStringLiteral("北陵公园"));
        map->hideSuggestView(true);
        map->getEndTextField()->setText(QStringLiteral("青年公园"));
        map->doSearch();
        QTRY_VERIFY(qobject_cast<StationListViewController*>(app->top()));
        app->settle();
        // The rider clicked the station list: it holds the focus, which it lets go as it leaves.
        auto* choice = qobject_cast<StationListViewController*>(app->top());
        choice->getTableView()->setFocus(Qt::MouseFocusReason);
        QVERIFY(choice->getTableView()->hasFocus());
        const int shown = countCalls(history);
        app->root()->goBack();
        app->settle();
        QCOMPARE(app->top(), map);
        QVERIFY(map->getSuggestView()->isHidden());
        QCOMPARE(map->getInputFlag(), -1);
        QCOMPARE(countCalls(history), shown);

        // Typing in the start field opens its list.
        typeInto(map->getStartTextField(), QStringLiteral("中"));
        QCOMPARE(map->getInputFlag(), 0);
        QCOMPARE(map->getSuggestView()->y(), map->getStartTextField()->geometry().bottom() + 1);
    }

    // Start and end show their clear buttons only while being edited; the start's clears the field
    // and forgets its place.
    void clearButtonWhileEditing()
    {
        storePlaces({ QStringLiteral("北陵公园") });
        MapViewController* map = openMap();
        UITextFieldEx* start = map->getStartTextField();
        QCOMPARE(ScreenProbe::clearButtonWhileEditingFault(map, { start, map->getEndTextField() }), QString());
        map->hideSuggestView(true);
        pickPlace(map, start, 0);
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE(ScreenProbe::fieldsShowingClearButton(map), QList<QLineEdit*> { start });
        QTest::mouseClick(start->findChild<QAbstractButton*>(), Qt::LeftButton);
        QCOMPARE(start->text(), QString());
        QVERIFY(!map->getStartPoi());
    }

    // "取消" keeps the planning places; "确定" empties the list and the store.
    void clearing()
    {
        storePlaces({ QStringLiteral("北陵公园"), QStringLiteral("中街") });
        MapViewController* map = openMap();
        map->textFieldDidBeginEditing(map->getStartTextField());
        ScreenProbe::tapRow(map->getSuggestTableView(), { 0, 2 });
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().first()->message(), QStringLiteral("确定要清除历史记录吗？"));
        QCOMPARE(AlertView::visibleAlerts().first()->buttonTitleAtIndex(1), QStringLiteral("取消"));
        AlertView::visibleAlerts().first()->dismissWithClickedButtonIndex(1, false);
        QCOMPARE(FavoriteProvider().getFavorites(FavoriteProvider::Suggests)->size(), 2);
        QVERIFY(!map->getSuggestView()->isHidden());

        ScreenProbe::tapRow(map->getSuggestTableView(), { 0, 2 });
        AlertView::visibleAlerts().first()->dismissWithClickedButtonIndex(0, false);
        QVERIFY(!FavoriteProvider().getFavorites(FavoriteProvider::Suggests));
        QVERIFY(map->getSuggestView()->isHidden());
        QCOMPARE(map->getSuggestTableView()->numberOfRowsInSection(0), 0);
        map->textFieldDidBeginEditing(map->getEndTextField());
        QVERIFY(map->getSuggestView()->isHidden());
    }

    // The swap trades the texts, the icons and the places.
    void swap()
    {
        storePlaces({ QStringLiteral("北陵公园") });
        setRiderAt({ 41.725297, 123.476675 });
        MapViewController* map = openMap();
        pickPlace(map, map->getEndTextField(), 0);
        const qint64 startIcon = map->getStartImageView()->image().toPixmap().cacheKey();
        const qint64 endIcon = map->getEndImageView()->image().toPixmap().cacheKey();
        QTest::mouseClick(map->getChangeButton(), Qt::LeftButton);
        QCOMPARE(map->getStartTextField()->text(), QStringLiteral("北陵公园"));
        QCOMPARE(map->getEndTextField()->text(), QStringLiteral("我的位置"));
        QCOMPARE(map->getStartImageView()->image().toPixmap().cacheKey(), endIcon);
        QCOMPARE(map->getEndImageView()->image().toPixmap().cacheKey(), startIcon);
        QCOMPARE(map->getStartPoi()->name, QStringLiteral("北陵公园"));
        QCOMPARE(map->getEndPoi()->name, QStringLiteral("我的位置"));
    }

    // A first position that comes after the map opened fills an empty start, never a typed one; a
    // position known at load fills the start at once.
    void positionAfterLoad()
    {
        MapViewController* map = openMap();
        QVERIFY(map->isFirstLocation());
        typeInto(map->getStartTextField(), QStringLiteral("中街"));
        setRiderAt({ 41.70, 123.40 });
        QVERIFY(!map->isFirstLocation());
        QCOMPARE(map->getStartTextField()->text(), QStringLiteral("中街"));
        QVERIFY(!map->getStartPoi());

        app->root()->goBack();
        app->settle();
        map = openMap();
        QCOMPARE(map->getStartTextField()->text(), QStringLiteral("我的位置"));
        QCOMPARE(map->getStartPoi()->pt, (MapCoordinate { 41.70, 123.40 }));
    }
};

QTEST_MAIN(TestRoutePlanning)
#include "tst_routeplanning.moc"
