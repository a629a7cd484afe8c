/*
 * Exercises the favourites screen against a real FavoriteProvider store. Each test first seeds
 * stored lists through the provider: lines, stations or route history. It then opens the screen on
 * a RootHarness and drives tabs, edit mode, marking, deletion and row taps. Results are checked
 * both in the screen's in-memory lists and in what a new provider reads back. Stored data must be
 * written before open(), because the screen reads its lists when it appears. init installs a fixed
 * online Reachability and a fresh harness; cleanup dismisses leftover alerts, destroys the
 * harness, then unsets the shared reachability.
 */
#include "DemoCity.h"
#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/SegmentedControl.h"
#include "platform/kit/TableViewCell.h"
#include "screens/bus/BusListViewController.h"
#include "screens/bus/FavoriteViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/TransitListViewController.h"
#include "store/FavoriteProvider.h"

#include <QtTest>

// Registers PoiInfo with the meta-type system so that QList<PoiInfo> can serve as a QTest data
// column in marksWithoutUidAreDeleted_data.
Q_DECLARE_METATYPE(PoiInfo)

namespace {
// Only name, uid and address are set; an omitted address stays a null QString, and every other
// PoiInfo field keeps its default.
PoiInfo place(const QString& name, const QString& uid, const QString& address = QString())
{
    PoiInfo poi;
    poi.name = name;
    poi.uid = uid;
    poi.address = address;
    return poi;
}

// An empty optional means nothing is stored and gives an empty list, so comparing with
// QStringList() also covers "no stored list at all".
QStringList namesOf(const std::optional<QList<PoiInfo>>& list)
{
    QStringList names;
    if (list)
        for (const PoiInfo& poi : *list)
            names.append(poi.name);
    return names;
}

// Stores the list as it reads newest first.
void store(const QList<PoiInfo>& list, int type)
{
    // A new provider for each write; because QVERIFY returns only from the function it sits in, a
    // failed write ends this helper while the calling test continues.
    FavoriteProvider favorites;
    QVERIFY(favorites.updateFavorite(list, type));
}
} // namespace

class TestFavoriteViewController : public QObject {
    Q_OBJECT
private:
    // Built in init and destroyed in cleanup, so no screen stack carries over from one test to the
    // next.
    std::unique_ptr<RootHarness> app;
    // Installed as the shared reachability for the whole test and removed in cleanup after the
    // harness is gone.
    FixedReachability online { 1 };
    // Set by open(); null until then.
    FavoriteViewController* screen = nullptr;

    // Pushes a new favourites screen over the current top and settles before reading the top back,
    // so the pointer names the screen that actually appeared.
    void open()
    {
        app->root()->showPage(app->top(), new FavoriteViewController);
        app->settle();
        screen = qobject_cast<FavoriteViewController*>(app->top());
        QVERIFY(screen);
    }
    // Tab index picks the table: 0 shows lines, 1 stations and 2 route history in these tests.
    TableView* table(int tab) const { return screen->getTableViewByIndex(tab); }
    // Names 站1 to 站5, uids s1 to s5, all with address 113路; stored in this order, so row 2 is 站3.
    QList<PoiInfo> fiveStations() const
    {
        QList<PoiInfo> list;
        for (int i = 1; i <= 5; ++i)
            list.append(place(QStringLiteral("站%1").arg(i), QStringLiteral("s%1").arg(i), QStringLiteral("113路")));
        return list;
    }
    // Exactly one alert must be visible and it must be the delete confirmation; button 0 (确定)
    // confirms, and passing false picks button 1, which editModeMarksAndDeletes shows keeps every
    // row.
    void confirmDeletion(bool yes)
    {
        const auto alerts = AlertView::visibleAlerts();
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first()->message(), QStringLiteral("确定要删除所选记录吗？"));
        QCOMPARE(alerts.first()->buttonTitleAtIndex(0), QStringLiteral("确定"));
        alerts.first()->dismissWithClickedButtonIndex(yes ? 0 : 1, false);
    }

private Q_SLOTS:
    void init()
    {
        Reachability::setShared(&online);
        app = std::make_unique<RootHarness>();
    }
    // Open alerts are answered with button 1, the choice that deletes nothing, before the harness
    // goes, so no confirmation lives on into the next test.
    void cleanup()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(1, false);
        app.reset();
        Reachability::setShared(nullptr);
    }

    // With nothing stored, table 0 has two sections and a single placeholder row in section 0, 5
    // points shorter than the table (449 - 5 = 444), carrying a label with the empty-list text.
    void emptyListsShowTheirPlaceholder()
    {
        open();
        QCOMPARE(screen->tabControl()->titleForSegmentAtIndex(0), QStringLiteral("线路"));
        QCOMPARE(screen->tabControl()->numberOfSegments(), 2);
        QCOMPARE(table(0)->numberOfSections(), 2);
        QCOMPARE(table(0)->numberOfRowsInSection(0), 1);
        QCOMPARE(table(0)->geometry(), QRect(0, 55, 320, 504 - 55));
        TableViewCell* cell = table(0)->cellForRowAtIndexPath({ 0, 0 });
        QVERIFY(cell);
        QCOMPARE(cell->height(), table(0)->height() - 5);
        QVERIFY(cell->findChild<QLabel*>());
        QCOMPARE(cell->findChild<QLabel*>()->text(), QStringLiteral("您尚未收藏任何线路！"));
        // The placeholder opens nothing and shows no alert for "删除".
        ScreenProbe::tapRow(table(0), { 0, 0 });
        QCOMPARE(app->top(), screen);
        screen->doEdit();
        screen->doDelete();
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        // The empty table keeps its height in edit mode.
        QCOMPARE(table(0)->height(), 504 - 55);
    }

    // Cell tags: 1000 is the title label holding the name, 2000 the subtitle holding the address,
    // and 3000 the mark image, hidden outside edit mode; rows with items are 50 high.
    void rowsShowNamesAndAddresses()
    {
        store({ place(QStringLiteral("113路(北站-南塔)"), QStringLiteral("L1")) }, FavoriteProvider::Buslines);
        store(fiveStations(), FavoriteProvider::Stations);
        open();
        QCOMPARE(table(0)->numberOfRowsInSection(0), 1);
        QCOMPARE(table(1)->numberOfRowsInSection(0), 5);
        TableViewCell* cell = table(1)->cellForRowAtIndexPath({ 0, 2 });
        QVERIFY(cell);
        QCOMPARE(cell->height(), 50);
        auto* title = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, 1000));
        auto* subtitle = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, 2000));
        QCOMPARE(title->text(), QStringLiteral("站3"));
        QCOMPARE(subtitle->text(), QStringLiteral("113路"));
        QVERIFY(TableViewCell::viewWithTag(cell, 3000)->isHidden());
    }

    void editModeMarksAndDeletes()
    {
        store(fiveStations(), FavoriteProvider::Stations);
        store({ place(QStringLiteral("113路"), QStringLiteral("L1")) }, FavoriteProvider::Buslines);
        open();
        // The slide is finished before edit mode so that the taps, deletes and select-all below
        // act on the stations tab.
        screen->changeFavoriteTypeWithIndex(1);
        screen->finishSlide();
        screen->doEdit();
        QVERIFY(screen->isEditMode());
        QVERIFY(screen->editButton()->isHidden());
        QVERIFY(!screen->doneButton()->isHidden());
        QVERIFY(!screen->footView()->isHidden());
        QCOMPARE(screen->footButton(0)->title(), QStringLiteral("取消全部"));
        // Only tables with items are shortened by the edit bar.
        QCOMPARE(table(1)->height(), 504 - 55 - 55);
        QCOMPARE(table(0)->height(), 504 - 55 - 55);
        QCOMPARE(table(2)->height(), 504 - 55);

        // In edit mode a tap marks the row instead of opening a screen: rows 1 and 3 (站2 and 站4)
        // get a visible ic_selected image and the top stays this screen.
        ScreenProbe::tapRow(table(1), { 0, 1 });
        ScreenProbe::tapRow(table(1), { 0, 3 });
        auto* check
            = qobject_cast<ImageView*>(TableViewCell::viewWithTag(table(1)->cellForRowAtIndexPath({ 0, 1 }), 3000));
        QVERIFY(check && !check->isHidden());
        QCOMPARE(check->image().size(), KitImage::named(QStringLiteral("ic_selected")).size());
        QCOMPARE(app->top(), screen);

        // "取消" keeps all five.
        screen->doDelete();
        confirmDeletion(false);
        QCOMPARE(namesOf(screen->listOf(1)).size(), 5);

        // Confirming removes both marked rows from the screen list and the stored list, leaving
        // 站1, 站3 and 站5 in three rows.
        screen->doDelete();
        confirmDeletion(true);
        const QStringList left { QStringLiteral("站1"), QStringLiteral("站3"), QStringLiteral("站5") };
        QCOMPARE(namesOf(screen->listOf(1)), left);
        QCOMPARE(namesOf(FavoriteProvider().getFavorites(FavoriteProvider::Stations)), left);
        QCOMPARE(table(1)->numberOfRowsInSection(0), 3);

        // Deleting the rest removes the stored list altogether.
        screen->doSelectAll();
        screen->doDelete();
        confirmDeletion(true);
        // After the last rows go, the provider reports no list at all rather than an empty one,
        // and the table falls back to its single placeholder row.
        QVERIFY(!FavoriteProvider().getFavorites(FavoriteProvider::Stations).has_value());
        QCOMPARE(table(1)->numberOfRowsInSection(0), 1);

        // The second doEdit leaves edit mode: the foot bar hides and the lines table, which still
        // has an item, gets back its full 449.
        screen->doEdit();
        QVERIFY(screen->footView()->isHidden());
        QCOMPARE(table(0)->height(), 504 - 55);
    }

    // The list on screen was read when the screen appeared; another program on the same data root
    // may have starred a place since. Deleting and leaving edit mode keep that place.
    void editsKeepWhatAnotherWriterAdded()
    {
        store(fiveStations(), FavoriteProvider::Stations);
        open();
        screen->changeFavoriteTypeWithIndex(1);
        screen->finishSlide();
        screen->doEdit();
        // Another provider inserts 站9 after the screen has read its five stations; the expected
        // order below puts it first.
        QVERIFY(FavoriteProvider().insertFavorite(
            place(QStringLiteral("站9"), QStringLiteral("s9")), FavoriteProvider::Stations));

        // Only 站2 is marked; after the delete both the store and the screen hold the merged five:
        // 站9, 站1, 站3, 站4 and 站5.
        ScreenProbe::tapRow(table(1), { 0, 1 });
        screen->doDelete();
        confirmDeletion(true);
        const QStringList left { QStringLiteral("站9"), QStringLiteral("站1"), QStringLiteral("站3"),
            QStringLiteral("站4"), QStringLiteral("站5") };
        QCOMPARE(namesOf(FavoriteProvider().getFavorites(FavoriteProvider::Stations)), left);
        QCOMPARE(namesOf(screen->listOf(1)), left);
        QCOMPARE(table(1)->numberOfRowsInSection(0), 5);

        // 站8 is stored behind the screen's back after the delete; leaving edit mode writes every
        // list, and that write must still leave 站8 first.
        QVERIFY(FavoriteProvider().insertFavorite(
            place(QStringLiteral("站8"), QStringLiteral("s8")), FavoriteProvider::Stations));
        screen->doEdit(); // leaving edit mode writes the cleared marks of every list
        QCOMPARE(namesOf(FavoriteProvider().getFavorites(FavoriteProvider::Stations)).first(), QStringLiteral("站8"));
    }

    // Lists stored by an earlier version, or by hand, may hold places without uid. Every marked
    // row goes on 删除: one without uid is the stored place with the same fields, and of two equal
    // places only as many go as were marked.
    void marksWithoutUidAreDeleted_data()
    {
        // Each row gives the stored list, the marked row indexes and the names expected
        // afterwards.
        QTest::addColumn<QList<PoiInfo>>("stored");
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QStringList>("left");
        // a, b and bElsewhere have no uid, so they can only be matched by their fields; c has uid
        // s3.
        const PoiInfo a = place(QStringLiteral("站A"), QString(), QStringLiteral("113路"));
        const PoiInfo b = place(QStringLiteral("站B"), QString(), QStringLiteral("113路"));
        const PoiInfo bElsewhere = place(QStringLiteral("站B"), QString(), QStringLiteral("20路"));
        const PoiInfo c = place(QStringLiteral("站C"), QStringLiteral("s3"), QStringLiteral("113路"));
        QTest::newRow("one without uid") << QList<PoiInfo> { a, c } << QList<int> { 0 } << QStringList { c.name };
        // Rows 0 and 2 take a without a uid and c with one, so only b stays.
        QTest::newRow("with and without uid") << QList<PoiInfo> { a, b, c } << QList<int> { 0, 2 }
                                              << QStringList { b.name };
        // Only row 1, bElsewhere, is marked; b shares its name but not its address, so b stays.
        QTest::newRow("same name, other address stays")
            << QList<PoiInfo> { b, bElsewhere } << QList<int> { 1 } << QStringList { b.name };
        // Row 1 is the second copy of a; one a goes and the other stays ahead of c.
        QTest::newRow("one of two equal places") << QList<PoiInfo> { a, a, c } << QList<int> { 1 }
                                                 << QStringList { a.name, c.name };
        QTest::newRow("all, none with uid") << QList<PoiInfo> { a, b } << QList<int> { 0, 1 } << QStringList();
    }

    // Each data row is stored, opened on the stations tab and deleted with its marks; the names
    // are then checked on screen, through a new provider, and again after reloadAll.
    void marksWithoutUidAreDeleted()
    {
        QFETCH(QList<PoiInfo>, stored);
        QFETCH(QList<int>, marked);
        QFETCH(QStringList, left);
        store(stored, FavoriteProvider::Stations);
        open();
        screen->changeFavoriteTypeWithIndex(1);
        screen->finishSlide();
        screen->doEdit();
        for (int row : marked)
            ScreenProbe::tapRow(table(1), { 0, row });
        screen->doDelete();
        confirmDeletion(true);
        QCOMPARE(namesOf(screen->listOf(1)), left);
        QCOMPARE(namesOf(FavoriteProvider().getFavorites(FavoriteProvider::Stations)), left);
        // As the next program reads the file.
        app->home.reloadAll();
        QCOMPARE(namesOf(FavoriteProvider().getFavorites(FavoriteProvider::Stations)), left);
    }

    // Marks are set on two tabs: select all and cancel all on lines, then one tapped mark on lines
    // and select all on stations; a single doEdit must clear every mark in both lists, including
    // the tab not shown.
    void leavingEditModeClearsEveryMark()
    {
        store(fiveStations(), FavoriteProvider::Stations);
        store({ place(QStringLiteral("113路"), QStringLiteral("L1")),
                  place(QStringLiteral("20路"), QStringLiteral("L2")) },
            FavoriteProvider::Buslines);
        open();
        screen->doEdit();
        screen->doSelectAll(); // the lines tab
        QVERIFY(screen->listOf(0)->at(1).isMark());
        screen->doCancelAll();
        QVERIFY(!screen->listOf(0)->at(1).isMark());
        ScreenProbe::tapRow(table(0), { 0, 0 });
        screen->changeFavoriteTypeWithIndex(1);
        screen->finishSlide();
        screen->doSelectAll();
        screen->doEdit();
        for (int tab : { 0, 1 })
            for (const PoiInfo& poi : *screen->listOf(tab))
                QVERIFY(!poi.isMark());
    }

    // changeFavoriteTypeWithIndex sets tabIndex at once, and finishSlide places the tables one
    // page width (320) apart, so showing tab 1 moves tab 0 to -320.
    void tabsSlide()
    {
        open();
        screen->changeFavoriteTypeWithIndex(1);
        QCOMPARE(screen->tabIndex(), 1);
        screen->finishSlide();
        QCOMPARE(table(0)->x(), -320);
        QCOMPARE(table(1)->x(), 0);
        screen->changeFavoriteTypeWithIndex(0);
        screen->finishSlide();
        QCOMPARE(table(0)->x(), 0);
        QCOMPARE(table(1)->x(), 320);
    }

    void savedStationOpensItsLines()
    {
        // The loopback server answers with one passing line; busDataBase in the config points
        // station requests at it.
        LoopbackHttpServer server;
        server.setReply(
            { 200, "{\"status\":200,\"rows\":[{\"name\":\"113路\",\"uid\":\"L1\",\"num\":2,\"distance\":800}]}" });
        app->home.writeConfig("[servers]\nbusDataBase=" + server.baseUrl().toUtf8() + "\n");
        store(fiveStations(), FavoriteProvider::Stations);
        open();
        screen->changeFavoriteTypeWithIndex(1);
        screen->finishSlide();
        // Row 2 is 站3, so the request carries sid=s3; the line list appears only after the reply
        // arrives, hence QTRY_VERIFY.
        ScreenProbe::tapRow(table(1), { 0, 2 });
        QTRY_VERIFY(qobject_cast<BusListViewController*>(app->top()));
        QCOMPARE(server.requests.first().target, QByteArray("/bus/station/pass?_en=1&pageNum=1&sid=s3"));
        QCOMPARE(app->top()->getFromFlag(), 25);
    }

    void savedLineOpensItsBuses()
    {
        const QJsonObject line = DemoCity::firstLine();
        // Name and uid are taken from DemoCity's first line, and postcode is set as well, so the
        // line screen opened by the tap has data to load.
        PoiInfo saved
            = place(line.value(QStringLiteral("name")).toString(), line.value(QStringLiteral("uid")).toString());
        saved.postcode = QStringLiteral("reverse-uid");
        store({ saved }, FavoriteProvider::Buslines);
        open();
        ScreenProbe::tapRow(table(0), { 0, 0 });
        QTRY_VERIFY(qobject_cast<RealBusViewController*>(app->top()));
        QCOMPARE(app->top()->getFromFlag(), 25);
    }

    // A history row splits its name at '@': "北站@南塔" gives title 北站 and subtitle 南塔, while a name
    // without '@' shows "-" in both labels.
    void historyRowsSplitTheirEnds()
    {
        store({ place(QStringLiteral("北站@南塔"), QStringLiteral("a@b"), QStringLiteral("41.8@123.4@41.7@123.5")),
                  place(QStringLiteral("无分隔"), QStringLiteral("c"), QStringLiteral("1@2")) },
            FavoriteProvider::Historys);
        open();
        TableViewCell* first = table(2)->cellForRowAtIndexPath({ 0, 0 });
        TableViewCell* second = table(2)->cellForRowAtIndexPath({ 0, 1 });
        QVERIFY(first && second);
        QCOMPARE(qobject_cast<QLabel*>(TableViewCell::viewWithTag(first, 1000))->text(), QStringLiteral("北站"));
        QCOMPARE(qobject_cast<QLabel*>(TableViewCell::viewWithTag(first, 2000))->text(), QStringLiteral("南塔"));
        QCOMPARE(qobject_cast<QLabel*>(TableViewCell::viewWithTag(second, 1000))->text(), QStringLiteral("-"));
        QCOMPARE(qobject_cast<QLabel*>(TableViewCell::viewWithTag(second, 2000))->text(), QStringLiteral("-"));
    }

    // A route-history row plans between its two places again and lists the plans; an entry
    // whose fields split into too few parts starts nothing.
    void historyRowPlansAgain()
    {
        // In the first entry the name, uid and coordinates each split at '@' into start and end
        // parts; the second entry has single parts and must start nothing when tapped.
        store({ place(QStringLiteral("北陵公园@青年公园"), QStringLiteral("p1@p2"),
                    QStringLiteral("41.771111@123.465842@41.703738@123.482091")),
                  place(QStringLiteral("北陵公园"), QStringLiteral("p1"), QStringLiteral("41.77@123.46")) },
            FavoriteProvider::Historys);
        open();
        screen->changeFavoriteTypeWithIndex(2);
        screen->finishSlide();
        // The row handler is called directly; after settling, the top is still this screen, so the
        // short entry pushed nothing.
        screen->didSelectRowAtIndexPath(table(2), { 0, 1 });
        app->settle();
        QCOMPARE(app->top(), screen);
        screen->didSelectRowAtIndexPath(table(2), { 0, 0 });
        // The full entry opens the plan list, whose start and end are the two halves of the name.
        QTRY_VERIFY(qobject_cast<TransitListViewController*>(app->top()));
        auto* list = qobject_cast<TransitListViewController*>(app->top());
        QCOMPARE(list->getFromFlag(), 25);
        QCOMPARE(list->getStartPoi().name, QStringLiteral("北陵公园"));
        QCOMPARE(list->getEndPoi().name, QStringLiteral("青年公园"));
    }
};

QTEST_MAIN(TestFavoriteViewController)
#include "tst_favoriteviewcontroller.moc"
