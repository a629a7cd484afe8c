// The location service: the positioning library comes from the location module, loaded after the
// window's first paint; NMEA replays reach the delegate; without a source, a module or a fix the
// rider stands at the default centre.
#include "Libraries.h"
#include "LogCapture.h"
#include "RootHarness.h"
#include "TestHome.h"

#include "app/ViewController.h"

#include "platform/kit/KitViewController.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/PluginModule.h"
#include "platform/mapkit/MapLocationService.h"
#include "platform/mapkit/MapManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <variant>

namespace {

class Listener : public MapLocationServiceDelegate {
public:
    QList<MapCoordinate> seen;
    MapUserLocationPtr last;
    void didUpdateUserLocation(const MapUserLocationPtr& location) override
    {
        seen.append(location->coordinate);
        last = location;
    }
};

// Runs the loop until a deadline of deadlineMs started before this call has passed: a precise
// timer due at twice that time fires after every timer due before it, however late the loop runs.
bool runPastDeadline(int deadlineMs)
{
    QTimer after;
    after.setSingleShot(true);
    after.setTimerType(Qt::PreciseTimer);
    after.start(2 * deadlineMs);
    return QTest::qWaitFor([&after] { return !after.isActive(); }, 60000);
}

QByteArray replayOf(const QString& path)
{
    return "[location]\nsource=" + path.toUtf8() + "\n";
}

// A source that plays its script on the event loop, one step per turn: positions and errors.
using Step = std::variant<MapCoordinate, QString>;
class ScriptedSource : public PositionSource {
public:
    explicit ScriptedSource(QList<Step> script)
        : script(std::move(script))
    {
    }
    void start() override
    {
        running = true;
        QTimer::singleShot(0, &timers, [this]() { next(); });
    }
    void stop() override { running = false; }
    // Every step has been reported (each reaches the service as it is taken).
    bool played() const { return script.isEmpty(); }
    // Goes with the source, and with it every step still to come.
    QObject* pendingTurns() { return &timers; }

private:
    void next()
    {
        if (!running || script.isEmpty())
            return;
        const Step step = script.takeFirst();
        if (const auto* at = std::get_if<MapCoordinate>(&step))
            reportPosition({ at->latitude, at->longitude, 12, QDateTime::currentDateTimeUtc() });
        else
            reportError(std::get<QString>(step));
        QTimer::singleShot(0, &timers, [this]() { next(); });
    }
    QList<Step> script;
    bool running = false;
    QObject timers; // its pending turns go with the source
};

// A source that says nothing until the test makes it report a position.
class QuietSource : public PositionSource {
public:
    void start() override { }
    void stop() override { }
    void report(const MapCoordinate& at)
    {
        reportPosition({ at.latitude, at.longitude, 12, QDateTime::currentDateTimeUtc() });
    }
};

// Run as a child with no location module: the walk is chosen, started twice.
int startWithoutModule(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    TestHome home;
    home.writeConfig("[city]\ncenterLat=41.8\ncenterLng=123.4\n");
    MapLocationService service;
    Listener listener;
    service.setDelegate(&listener);
    for (int run = 0; run < 2; ++run) {
        service.startUserLocationService();
        if (!QTest::qWaitFor([&]() { return listener.seen.size() == run + 1; }, 5000))
            return 3;
        service.stopUserLocationService();
    }
    QCoreApplication::processEvents(); // everything posted so far has run
    const bool centred = listener.seen == QList<MapCoordinate> { { 41.8, 123.4 }, { 41.8, 123.4 } };
    return centred && !MapLocationService::module().isLoaded() && !Libraries::isMapped("libQt6Positioning") ? 0 : 4;
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(MapCoordinate)

class TestLocationService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { MapLocationService::setSourceFactory(nullptr); }

    // Neither velto nor anything linking velto_core (this test) links Qt Positioning.
    void executablesLinkNoPositioning()
    {
        const QByteArray velto = Libraries::lddOf(QStringLiteral(VELTO_BINARY_DIR "/velto"));
        QVERIFY2(velto.contains("libQt6Core"), "ldd of velto gave nothing");
        QVERIFY2(!velto.contains("Positioning"), velto.constData());
        const QByteArray self = Libraries::lddOf(QCoreApplication::applicationFilePath());
        QVERIFY(self.contains("libQt6Core"));
        QVERIFY2(!self.contains("Positioning"), self.constData());
    }

    // First among the tests that start the service: a loaded module stays loaded.
    void startedBeforeTheFirstPaintTheModuleLoadsAfterIt()
    {
        TestHome home;
        QVERIFY(!MapLocationService::module().isLoaded());
        KitWindow window;
        auto* root = new KitViewController;
        window.setRootViewController(root);
        auto* service = new MapLocationService(root); // as the root container starts it in viewDidLoad
        Listener listener;
        service->setDelegate(&listener);
        service->startUserLocationService();
        QVERIFY(service->userLocation()->updating);
        bool mappedAtPaint = true;
        connect(&window, &KitWindow::rootPainted, this,
            [&]() { mappedAtPaint = Libraries::isMapped("libQt6Positioning"); });
        window.makeKeyAndVisible();
        QVERIFY(!Libraries::isMapped("libQt6Positioning"));

        QTRY_VERIFY(window.isPastFirstPaint());
        QVERIFY(!mappedAtPaint);
        QVERIFY2(MapLocationService::module().isLoaded(), qPrintable(MapLocationService::module().errorString()));
        QVERIFY(Libraries::isMapped("libQt6Positioning"));
        QTRY_VERIFY(!listener.seen.isEmpty());
        QVERIFY(qAbs(listener.seen[0].latitude - (41 + 43.41 / 60)) < 1e-6); // the walk's first fix
    }

    // The root container starts the service before its first paint: once started, it has the
    // rider's first position, so screens opened right after the launch have one.
    void theRootHasAPositionOnceStarted_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<MapCoordinate>("first");
        QTest::newRow("the demo walk") << QByteArray() << MapCoordinate { 41 + 43.41 / 60, 123 + 28.6005 / 60 };
        QTest::newRow("no source") << QByteArray("[location]\nsource=none\n") << MapCoordinate { 41.8, 123.4 };
    }

    void theRootHasAPositionOnceStarted()
    {
        QFETCH(QByteArray, ini);
        QFETCH(MapCoordinate, first);
        RootHarness app(RootHarness::SecondLaunch,
            "[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n"
            "[city]\ncenterLat=41.8\ncenterLng=123.4\n"
                + ini);
        QTRY_VERIFY_WITH_TIMEOUT(app.root()->getMyLocation().has_value(), 500); // the walk's next fix is 1 s on
        const auto location = std::any_cast<MapUserLocationPtr>(app.root()->getMyLocation());
        QVERIFY(qAbs(location->coordinate.latitude - first.latitude) < 1e-6);
        QVERIFY(qAbs(location->coordinate.longitude - first.longitude) < 1e-6);
    }

    void startedWhenTheWindowHasPaintedTheSourceOpensAtOnce()
    {
        TestHome home;
        home.writeConfig(replayOf(QStringLiteral("/nonexistent/walk.nmea")));
        KitWindow window;
        auto* root = new KitViewController;
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        QTRY_VERIFY(window.isPastFirstPaint());
        auto* service = new MapLocationService(root);
        QTest::ignoreMessage(QtWarningMsg, "location: no position source (cannot read /nonexistent/walk.nmea)");
        service->startUserLocationService(); // the warning comes from inside the start
    }

    void replaysAnNmeaWalk()
    {
        TestHome home;
        home.writeConfig(replayOf(QStringLiteral(VELTO_TEST_DATA "/city/short.nmea")));
        MapLocationService service;
        Listener listener;
        service.setDelegate(&listener);
        QVERIFY(!service.userLocation()->hasFix());
        service.startUserLocationService();
        QTRY_COMPARE(listener.seen.size(), 4);
        QVERIFY(qAbs(listener.seen[0].latitude - (41 + 43.5 / 60)) < 1e-6);
        QVERIFY(qAbs(listener.seen[0].longitude - (123 + 28.6 / 60)) < 1e-6);
        QVERIFY(qAbs(listener.seen[3].latitude - (41 + 43.53 / 60)) < 1e-6);
        QVERIFY(qAbs(listener.seen[3].longitude - (123 + 28.62 / 60)) < 1e-6);
        QCOMPARE(listener.last, service.userLocation()); // one object, updated in place
        QCOMPARE(service.userLocation()->timestamp, QDateTime(QDate(2026, 12, 13), QTime(8, 0, 0, 300), Qt::UTC));
        QVERIFY(service.userLocation()->updating);
    }

    void stopEndsTheUpdates()
    {
        TestHome home;
        home.writeConfig(replayOf(QStringLiteral(VELTO_TEST_DATA "/city/short.nmea")));
        MapLocationService service;
        Listener listener;
        service.setDelegate(&listener);
        service.startUserLocationService();
        QTRY_VERIFY(!listener.seen.isEmpty());
        service.stopUserLocationService();
        const auto count = listener.seen.size();
        QTest::qWait(400);
        QCOMPARE(listener.seen.size(), count);
        QVERIFY(!service.userLocation()->updating);
    }

    void theDemoWalkStartsNearTheCentre()
    {
        TestHome home;
        MapLocationService service;
        Listener listener;
        service.setDelegate(&listener);
        service.startUserLocationService();
        QTRY_VERIFY(!listener.seen.isEmpty());
        // 200 m south of the default centre, on its street.
        QVERIFY(qAbs(listener.seen[0].latitude - (41.725297 - 0.2 / 111.32)) < 1e-4);
        QVERIFY(qAbs(listener.seen[0].longitude - 123.476675) < 1e-4);
    }

    void withoutASourceTheRiderStandsAtTheDefaultCentre_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("no source") << QByteArray("[location]\nsource=none\n");
        QTest::newRow("missing NMEA file") << QByteArray("[location]\nsource=/nonexistent/walk.nmea\n");
    }

    void withoutASourceTheRiderStandsAtTheDefaultCentre()
    {
        QFETCH(QByteArray, ini);
        TestHome home;
        home.writeConfig(ini + "[city]\ncenterLat=41.8\ncenterLng=123.4\n");
        MapLocationService service;
        Listener listener;
        service.setDelegate(&listener);
        service.startUserLocationService();
        QCOMPARE(listener.seen.size(), 0); // answered on the loop, not inside the start
        QTRY_COMPARE(listener.seen.size(), 1);
        QCOMPARE(listener.seen[0], (MapCoordinate { 41.8, 123.4 }));
        QCoreApplication::processEvents(); // everything posted so far has run
        QCOMPARE(listener.seen.size(), 1);
    }

    void withoutTheModuleTheRiderStandsAtTheDefaultCentre()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTO_MODULE_DIR"), QStringLiteral("/nonexistent"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--start-without-module") });
        QVERIFY(child.waitForFinished(30000));
        QList<QByteArray> said;
        for (const QByteArray& line : child.readAllStandardError().split('\n'))
            if (line.contains("location:"))
                said.append(line);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // One line for both starts.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains("location: no position source (no module at /nonexistent/velto-location.so)"),
            said[0].constData());
    }

    void sourceReports_data()
    {
        QTest::addColumn<QList<Step>>("script");
        QTest::addColumn<QList<MapCoordinate>>("seen");
        const MapCoordinate centre { 41.8, 123.4 };
        const MapCoordinate here { 41.7, 123.45 };
        const MapCoordinate there { 41.71, 123.46 };
        const QString denied = QStringLiteral("no permission to read the position");
        QTest::newRow("fixes") << QList<Step> { here, there } << QList<MapCoordinate> { here, there };
        QTest::newRow("error before a fix") << QList<Step> { denied } << QList<MapCoordinate> { centre };
        QTest::newRow("error after a fix") << QList<Step> { here, denied } << QList<MapCoordinate> { here };
        QTest::newRow("fix after an error") << QList<Step> { denied, here } << QList<MapCoordinate> { centre, here };
    }

    void sourceReports()
    {
        QFETCH(QList<Step>, script);
        QFETCH(QList<MapCoordinate>, seen);
        TestHome home;
        home.writeConfig("[city]\ncenterLat=41.8\ncenterLng=123.4\n");
        ScriptedSource* source = nullptr;
        MapLocationService::setSourceFactory([script, &source]() {
            auto made = std::make_unique<ScriptedSource>(script);
            source = made.get();
            return made;
        });
        MapLocationService service;
        Listener listener;
        service.setDelegate(&listener);
        if (std::any_of(script.cbegin(), script.cend(), [](const Step& step) { return step.index() == 1; }))
            QTest::ignoreMessage(QtWarningMsg, "location: no permission to read the position");
        service.startUserLocationService();
        QVERIFY(source);
        QTRY_VERIFY(source->played());
        QCOMPARE(listener.seen, seen);
        QCOMPARE(
            service.userLocation()->horizontalAccuracy, (seen.last() == MapCoordinate { 41.8, 123.4 } ? -1.0 : 12.0));
    }

    // A source that gives neither a position nor an error within its deadline (the platform's
    // source without its service) counts as failed: the rider stands at the default centre, with
    // one log line, and a position that comes later is used. One that answers in time is not
    // overridden.
    void silentSourceFailsAtItsDeadline_data()
    {
        QTest::addColumn<bool>("answersInTime");
        QTest::newRow("silent") << false;
        QTest::newRow("a position in time") << true;
    }

    void silentSourceFailsAtItsDeadline()
    {
        QFETCH(bool, answersInTime);
        const MapCoordinate centre { 41.8, 123.4 };
        const MapCoordinate here { 41.7, 123.45 };
        const MapCoordinate later { 41.71, 123.46 };
        TestHome home;
        home.writeConfig("[city]\ncenterLat=41.8\ncenterLng=123.4\n");
        QuietSource* source = nullptr;
        MapLocationService::setSourceFactory([&source]() {
            auto made = std::make_unique<QuietSource>();
            source = made.get();
            return made;
        });
        MapLocationService service;
        constexpr int deadlineMs = 200;
        service.setAnswerDeadline(deadlineMs);
        Listener listener;
        service.setDelegate(&listener);
        LogCapture log;
        QElapsedTimer sinceStart;
        sinceStart.start();
        service.startUserLocationService();
        QVERIFY(source);
        if (answersInTime) {
            source->report(here); // before the loop runs again, so in time however late it runs
            QVERIFY(runPastDeadline(deadlineMs));
            QCOMPARE(listener.seen, QList<MapCoordinate> { here });
            QVERIFY(!log.has(QStringLiteral("location:")));
            return;
        }
        QTRY_COMPARE(listener.seen.size(), 1);
        // Not before the deadline (a coarse timer may fire up to a twentieth early).
        const qint64 fellBackAfterMs = sinceStart.elapsed();
        QVERIFY2(fellBackAfterMs >= deadlineMs - deadlineMs / 20, qPrintable(QString::number(fellBackAfterMs)));
        QCOMPARE(listener.seen[0], centre);
        QCOMPARE(log.lines.filter(QStringLiteral("location:")),
            QStringList { QStringLiteral("location: no position and no error from the source within 0.2 s; the rider "
                                         "stands at the city's centre until a position comes") });
        source->report(later);
        QCOMPARE(listener.seen, (QList<MapCoordinate> { centre, later }));
        QCOMPARE(service.userLocation()->horizontalAccuracy, 12.0);
    }

    void stopInsideAReportEndsTheUpdates()
    {
        TestHome home;
        QPointer<QObject> firstSource;
        MapLocationService::setSourceFactory([&firstSource]() {
            auto made = std::make_unique<ScriptedSource>(
                QList<Step> { MapCoordinate { 41.7, 123.45 }, MapCoordinate { 41.71, 123.46 } });
            if (!firstSource)
                firstSource = made->pendingTurns();
            return made;
        });
        MapLocationService service;
        struct Stopper : Listener {
            MapLocationService* service = nullptr;
            void didUpdateUserLocation(const MapUserLocationPtr& location) override
            {
                Listener::didUpdateUserLocation(location);
                service->stopUserLocationService();
            }
        } listener;
        listener.service = &service;
        service.setDelegate(&listener);
        service.startUserLocationService();
        QVERIFY(firstSource);
        QTRY_COMPARE(listener.seen.size(), 1);
        QTRY_VERIFY(!firstSource); // the stopped source is gone, and its next step with it
        QCOMPARE(listener.seen.size(), 1);
        service.startUserLocationService(); // a new source from the start
        QTRY_COMPARE(listener.seen.size(), 2);
        QCOMPARE(listener.seen[1], (MapCoordinate { 41.7, 123.45 }));
    }

    void accessKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("24 letters and digits") << "V7rQ2mK9xT4bN8pL3wZ6cH1d" << true;
        QTest::newRow("23") << "V7rQ2mK9xT4bN8pL3wZ6cH1" << false;
        QTest::newRow("25") << "V7rQ2mK9xT4bN8pL3wZ6cH1dd" << false;
        QTest::newRow("a hyphen") << "V7rQ2mK9xT4b-8pL3wZ6cH1d" << false;
        QTest::newRow("non-ASCII letter") << "V7rQ2mK9xT4bN8pL3wZ6cH1é" << false;
        QTest::newRow("empty") << "" << false;
    }

    void accessKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        MapManager manager;
        QCOMPARE(manager.start(key), accepted);
        QCOMPARE(manager.isStarted(), accepted);
    }
};

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--start-without-module") == 0)
        return startWithoutModule(argc, argv);
    QApplication app(argc, argv);
    TestLocationService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_locationservice.moc"
