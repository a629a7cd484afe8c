// The transit plan detail: the page's blocks in order (start with the first walk, walks with or without
// the arrow, rides, end), the header's texts, the page height, the route strip, and the title-bar button.
#include "RootHarness.h"

#include "app/ViewController.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/ViewTag.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/TransitDetailViewController.h"
#include "screens/bus/TransitListViewController.h"

#include <QLabel>
#include <QtTest>

namespace {

// A plan written as steps: "W300" a walk of 300 m, "B5" a bus ride of 5 stations, "R3" a rail ride.
MapTransitRouteLinePtr planOf(const QStringList& steps)
{
    // Every plan gets the title "A→B" and a duration whose second field is 2, which the layout
    // rows read back as "约2小时"; only the steps vary. For { "W300", "B5" } the result is a walk
    // with distance 300 followed by a bus ride titled "1路", from "上1站" to "下1站", over 5 stations.
    auto route = std::make_shared<MapTransitRouteLine>();
    route->title = QStringLiteral("A→B");
    route->duration = { 0, 2, 0, 0 };
    // Counts rides only, so walks do not advance it: in { "B4", "W100", "R3" } the rail ride
    // becomes "2路" with stops "上2站" and "下2站".
    int line = 0;
    for (const QString& code : steps) {
        auto step = std::make_shared<MapTransitStep>();
        // The digits after the first letter. QString::toInt gives 0 when they are not a number, so
        // "W" alone is a walk of 0 m.
        const int number = code.mid(1).toInt();
        // Both nodes exist on every step. Walks keep the default node titles and only rides get
        // stop names.
        step->entrance = std::make_shared<MapRouteNode>();
        step->exit = std::make_shared<MapRouteNode>();
        if (code.startsWith(QLatin1Char('W'))) {
            step->stepType = MapTransitStep::Walking;
            step->distance = number;
        } else {
            // Any code not starting with W or R becomes a bus ride.
            step->stepType = code.startsWith(QLatin1Char('R')) ? MapTransitStep::Subway : MapTransitStep::Bus;
            step->vehicleInfo = std::make_shared<MapVehicleInfo>();
            step->vehicleInfo->title = QStringLiteral("%1路").arg(++line);
            step->vehicleInfo->passStationNum = number;
            step->entrance->title = QStringLiteral("上%1站").arg(line);
            step->exit->title = QStringLiteral("下%1站").arg(line);
        }
        route->steps.append(step);
    }
    return route;
}

// The page's blocks as a text: S start, R ride, W walk (W> with the arrow), E end.
QString shapeOf(const TransitDetailViewController* detail)
{
    QStringList shape;
    // Blocks are read in the page's order, so the text lists them top to bottom. Blocks with any
    // other object name are left out of the text.
    for (QWidget* block : detail->getBlocks()) {
        const QString name = block->objectName();
        if (name == QLatin1String("startBlock"))
            shape << QStringLiteral("S");
        else if (name == QLatin1String("rideBlock"))
            shape << QStringLiteral("R");
        else if (name == QLatin1String("walkBlock"))
            shape << (block->findChild<QWidget*>(QStringLiteral("changeArrow")) ? QStringLiteral("W>")
                                                                                : QStringLiteral("W"));
        else if (name == QLatin1String("endBlock"))
            shape << QStringLiteral("E");
    }
    return shape.join(QLatin1Char(' '));
}

QString labelText(QWidget* root, const QString& name)
{
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

class TestTransitDetail : public QObject {
    Q_OBJECT

    std::unique_ptr<RootHarness> app;
    // Installed by init as the shared reachability for each test.
    FixedReachability online { 1 };

    // Hands the plan over as mTag, the two places as mObjs and flag 5, and opens the detail over
    // the current top page. It returns the detail, or null if the top page after settling is not
    // one. The second argument is not used.
    TransitDetailViewController* openDetail(
        const MapTransitRouteLinePtr& route, const BaseViewController* expectedOpener = nullptr)
    {
        Q_UNUSED(expectedOpener)
        MapPoiInfo start;
        start.name = QStringLiteral("北陵公园");
        MapPoiInfo end;
        end.name = QStringLiteral("青年公园");
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = route;
        filter->mObjs = QList<MapPoiInfo> { start, end };
        filter->mFlag = 5;
        app->root()->showPage(app->top(), new TransitDetailViewController, filter);
        // Lets the page transition finish so that top() is the new detail.
        app->settle();
        return qobject_cast<TransitDetailViewController*>(app->top());
    }

private Q_SLOTS:
    void init()
    {
        // Reachability is installed before the harness is built, and cleanup clears it only after
        // the harness is destroyed. Pages therefore exist only while the shared pointer names this
        // member.
        Reachability::setShared(&online);
        app = std::make_unique<RootHarness>();
    }
    void cleanup()
    {
        app.reset();
        Reachability::setShared(nullptr);
    }

    void layout_data()
    {
        // The first walk does not become a block; its text goes to the startWalk label instead. So
        // "W300 B5 W200 B3 W100" has five steps, but only the two rides and the two later walks
        // show between S and E. headerLine counts the stations of all rides: 5 + 3 = 8.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("startWalk");
        QTest::addColumn<QString>("headerLine");
        QTest::newRow("walk, ride, walk, ride, walk")
            << QStringList { "W300", "B5", "W200", "B3", "W100" } << "S R W> R W> E"
            << "步行300米"
            << "约2小时  共8站";
        // Only the walk straight after a ride carries the arrow; the walk after that shows as a
        // plain W.
        QTest::newRow("two walks after a ride: one arrow") << QStringList { "W50", "B2", "W20", "W30" } << "S R W> W E"
                                                            << "步行50米" << "约2小时  共2站";
        // With no leading walk, the start-walk label is there but empty. The rides give 4 + 3 = 7
        // stations.
        QTest::newRow("begins with a ride") << QStringList { "B4", "R3" } << "S R R E" << "" << "约2小时  共7站";
        // With no steps, only the start and end blocks remain, and the count is 0.
        QTest::newRow("no steps") << QStringList {} << "S E" << "" << "约2小时  共0站";
    }
    void layout()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shape);
        QFETCH(QString, startWalk);
        QFETCH(QString, headerLine);
        TransitDetailViewController* detail = openDetail(planOf(steps));
        QVERIFY(detail);
        QCOMPARE(shapeOf(detail), shape);
        QCOMPARE(labelText(detail, QStringLiteral("startWalk")), startWalk);
        QCOMPARE(labelText(detail, QStringLiteral("headerTitle")), QStringLiteral("A→B"));
        QCOMPARE(labelText(detail, QStringLiteral("headerLine")), headerLine);
        QCOMPARE(labelText(detail, QStringLiteral("startName")), QStringLiteral("北陵公园"));
        QCOMPARE(labelText(detail, QStringLiteral("endName")), QStringLiteral("青年公园"));

        // The blocks follow one another from y 53; the page ends 10 below the end block's total.
        double y = 53;
        // The header sits at y 10 with height 43, so the first block starts at 53 and the total
        // starts there too. With blocks of 100 and 175 the content would be 53 + 275 + 10 = 338.
        double total = 10 + 43;
        for (QWidget* block : detail->getBlocks()) {
            // Blocks are stacked with no gap between them, all at x 5.
            QCOMPARE(block->y(), int(y));
            QCOMPARE(block->x(), 5);
            y += block->height();
            total += block->height();
        }
        QCOMPARE(detail->getScrollView()->contentSize().height(), total + 10);
        QCOMPARE(detail->getRouteStrip()->y(), 55);
        // QRect::bottom() is y + height - 1, hence the + 1. The strip runs from 2 below the first
        // block's top to 2 above the last block's bottom.
        QCOMPARE(detail->getRouteStrip()->geometry().bottom() + 1, int(y) - 2);
        // The header keeps a margin of 10 on each side of the page width.
        QCOMPARE(detail->getHeader()->geometry(), QRect(10, 10, int(detail->getMyWidth()) - 20, 43));
    }

    // A ride block shows the line, its two stops and the stations ridden; only bus rides react.
    void rideBlocks()
    {
        // The blocks are S, bus ride, walk with arrow, rail ride and E, so the bus is block 1 and
        // the rail ride is block 3.
        TransitDetailViewController* detail = openDetail(planOf({ "B4", "W100", "R3" }));
        const QList<QPointer<QWidget>>& blocks = detail->getBlocks();
        QWidget* bus = blocks.at(1);
        QCOMPARE(labelText(bus, QStringLiteral("rideName")), QStringLiteral("1路"));
        QCOMPARE(labelText(bus->findChild<QWidget*>(QStringLiteral("boardingRow")), QStringLiteral("stopName")),
            QStringLiteral("上1站"));
        QCOMPARE(labelText(bus->findChild<QWidget*>(QStringLiteral("boardingRow")), QStringLiteral("mark")),
            QStringLiteral("上车"));
        QCOMPARE(labelText(bus->findChild<QWidget*>(QStringLiteral("alightingRow")), QStringLiteral("stopName")),
            QStringLiteral("下1站"));
        QCOMPARE(labelText(bus, QStringLiteral("passText")), QStringLiteral("坐4站"));
        QCOMPARE(bus->height(), 175);
        // The bus block carries tag 0 and takes mouse events, while the rail block below is
        // transparent to them.
        QCOMPARE(ViewTag::tag(bus), 0);
        QVERIFY(!bus->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(blocks.at(3)->testAttribute(Qt::WA_TransparentForMouseEvents)); // the rail ride
    }

    void stationName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // A trailing 站 is removed only when something is left before it. A lone "站" and an empty
        // title come back unchanged.
        QTest::newRow("final 站 dropped") << "北站站" << "北站";
        QTest::newRow("one character kept") << "站" << "站";
        QTest::newRow("other ending kept") << "市府广场" << "市府广场";
        QTest::newRow("empty") << "" << "";
    }
    void stationName()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(TransitDetailViewController::stationNameOf(title), name);
    }

    void headerTexts_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("line");
        // headerLine puts 约 before the time, and adds 分钟 after it when the time ends in a number.
        // So "2小时5" becomes "约2小时5分钟", "2小时" stays "约2小时" and "小于1" becomes "约小于1分钟". The station
        // count follows after two spaces.
        QTest::newRow("2 hours 5 minutes") << 2 << 5 << "约2小时5分钟  共3站";
        QTest::newRow("whole hours") << 2 << 0 << "约2小时  共3站";
        QTest::newRow("under a minute") << 0 << 0 << "约小于1分钟  共3站";
    }
    void headerTexts()
    {
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(QString, line);
        // The duration fields are days, hours and minutes, with a last field left at 0.
        const QString time = TransitListViewController::durationText({ 0, hours, minutes, 0 });
        QCOMPARE(TransitDetailViewController::headerLine(time, 3), line);
    }

    // The title-bar button opens the plan on the map, or returns to the map that opened the detail.
    void mapButton()
    {
        const MapTransitRouteLinePtr route = planOf({ "W300", "B5" });
        TransitDetailViewController* detail = openDetail(route);
        detail->showMap();
        app->settle();
        auto* map = qobject_cast<MapViewController*>(app->top());
        QVERIFY(map);
        // The map opened from the detail gets from-flag 6. Its mTag holds the same plan pointer,
        // as shared_ptr equality compares the pointers.
        QCOMPARE(map->getFromFlag(), 6);
        QCOMPARE(std::any_cast<MapTransitRouteLinePtr>(map->getFilterObj()->mTag), route);

        // From that map, the bar's button goes back to this detail.
        map->showTransitDest();
        app->settle();
        // The top page is the very same detail object, so going back does not build a new detail.
        QCOMPARE(app->top(), detail);
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, with init and
// cleanup around each one.
QTEST_MAIN(TestTransitDetail)
#include "tst_transitdetail.moc"
