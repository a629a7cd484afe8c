// The search screens against velto-devserver and the map kit's demo city: a rider searches a line
// and opens it, and searches a station and sees the next buses of its lines.
#include "DemoCity.h"
#include "DevServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "controls/UITextFieldEx.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/Reachability.h"
#include "screens/bus/BusListViewController.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/SearchViewController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

class TestSearchEndToEnd : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DevServer> server;
    std::unique_ptr<RootHarness> app;
    // Installed as the shared reachability in init, so that every screen in these tests sees the
    // network as up.
    FixedReachability online { 1 };
    SearchViewController* screen = nullptr;
    QJsonObject cityData;

    // Types the keyword and clicks the search button. The answer comes back asynchronously, so
    // callers wait on the result lists with QTRY.
    void search(const QString& keyword)
    {
        screen->keywordField()->setText(keyword);
        QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
    }

private Q_SLOTS:
    // Skips the whole case when the dev server is not built. Otherwise it loads the demo city once
    // and fails on empty data, because both tests read their expected lines and stations from it.
    void initTestCase()
    {
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        cityData = DemoCity::data();
        QVERIFY(!cityData.isEmpty());
    }
    // The shared reachability is set before the server and the app exist. The config naming the
    // dev server's base URL is written before the search screen is shown. The server clock is set
    // to 8 * 3600 = 28800 seconds, which is eight in the morning.
    void init()
    {
        Reachability::setShared(&online);
        server = std::make_unique<DevServer>();
        QVERIFY(server->isRunning());
        QVERIFY(server->setClock(8 * 3600)); // the morning service, clock stopped
        app = std::make_unique<RootHarness>();
        app->home.writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\n");
        app->root()->showPage(app->top(), new SearchViewController);
        app->settle();
        screen = qobject_cast<SearchViewController*>(app->top());
        QVERIFY(screen);
    }
    // Tears down in reverse order: the app goes before the server it talks to. Then the shared
    // reachability is cleared, so no pointer to this object's `online` stays installed.
    void cleanup()
    {
        app.reset();
        server.reset();
        Reachability::setShared(nullptr);
    }

    void searchALineAndOpenIt()
    {
        const QJsonObject line = cityData.value(QStringLiteral("lines")).toArray().first().toObject();
        const QString name = line.value(QStringLiteral("name")).toString();
        // Searches only the text before the first '(': a name such as "113路(北站-南塔)" is searched as
        // "113路". A name without '(' is searched whole.
        search(name.section(QLatin1Char('('), 0, 0));
        // Waits for the line answer, then checks that the busy indicator is already gone once rows
        // are shown.
        QTRY_VERIFY(!screen->getBuslines().isEmpty());
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        // Scans every row for the demo line's uid and keeps the last match. The row stays -1 when
        // the uid is absent, which the check below turns into a failure.
        int row = -1;
        for (int i = 0; i < screen->getBuslines().size(); ++i) {
            if (screen->getBuslines().at(i).uid == line.value(QStringLiteral("uid")).toString())
                row = i;
        }
        QVERIFY(row >= 0);
        // Rows live in section 1 of the table, so the tapped index path is {1, row}.
        ScreenProbe::tapRow(screen->buslineTable(), { 1, row });
        QTRY_VERIFY(qobject_cast<RealBusViewController*>(app->top()));
        auto* realBus = qobject_cast<RealBusViewController*>(app->top());
        QVERIFY(realBus->getBusLineResult());
        // The full name, parentheses included, must reach the real-time screen, although only its
        // prefix was searched.
        QCOMPARE(realBus->getBusLineResult()->busLineName, name);
        QCOMPARE(
            realBus->getBusLineResult()->busStations.size(), line.value(QStringLiteral("stations")).toArray().size());
        // The bus rid must be the demo line's pairUid, its opposite direction.
        QCOMPARE(realBus->getBusRid(), line.value(QStringLiteral("pairUid")).toString());
    }

    void searchAStationAndSeeItsBuses()
    {
        const QJsonObject station = cityData.value(QStringLiteral("stations")).toArray().at(40).toObject();
        // Switches to station search through the controller's method rather than by clicking the
        // segmented control.
        screen->changeSearchTypeWithIndex(1);
        search(station.value(QStringLiteral("name")).toString());
        QTRY_VERIFY(!screen->getStations().isEmpty());
        int row = -1;
        for (int i = 0; i < screen->getStations().size(); ++i) {
            if (screen->getStations().at(i).uid == station.value(QStringLiteral("uid")).toString())
                row = i;
        }
        QVERIFY(row >= 0);
        ScreenProbe::tapRow(screen->stationTable(), { 1, row });
        // Tapping a station row must push a BusListViewController, which is awaited with QTRY.
        QTRY_VERIFY(qobject_cast<BusListViewController*>(app->top()));
        auto* list = qobject_cast<BusListViewController*>(app->top());
        QVERIFY(!list->getBuslines().isEmpty());
        QStringList texts;
        // Collects the tag-2000 label of every row. Each label must exist, and the joined texts
        // are printed on failure.
        for (int i = 0; i < list->getBuslines().size(); ++i) {
            auto* label = qobject_cast<QLabel*>(
                TableViewCell::viewWithTag(list->buslineTable()->cellForRowAtIndexPath({ 1, i }), 2000));
            QVERIFY(label);
            texts.append(label->text());
        }
        // At eight in the morning buses are on their way to the station.
        QVERIFY2(texts.join(QLatin1Char('|')).contains(QStringLiteral("站后到达")),
            qPrintable(texts.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestSearchEndToEnd)
#include "tst_searchendtoend.moc"
