// The arrival alarm against velto-devserver: a rider opens a line through the search screen, sets
// the alarm on a station with a long press, and the devserver clock drives the next bus into
// range. The alarm fires once: as the alert with its sound in front, as a local notification in
// the background; the screen's alarm mark goes away.
#include "DemoCity.h"
#include "DevServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "controls/UITextFieldEx.h"
#include "data/AlarmInfo.h"
#include "net/Provider.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/AppState.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/LocalNotificationCenter.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/SystemSound.h"
#include "platform/kit/ViewTag.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/SearchViewController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

namespace {
// The simulated buses drive 20 km/h.
constexpr double metresPerSecond = 20000.0 / 3600.0;
} // namespace

class TestAlarmEndToEnd : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DevServer> server;
    std::unique_ptr<RootHarness> app;
    FixedReachability online { 1 };
    QJsonObject line;

    // The next bus to the station as the server sees it now; distance -1 when none comes.
    BusInfo nearestBus(const QString& stationUid) const
    {
        const QJsonObject next = server->nextBus(line.value(QStringLiteral("uid")).toString(), stationUid);
        BusInfo bus;
        bus.distance = next.value(QStringLiteral("distance")).toInt(-1);
        bus.cost = next.value(QStringLiteral("cost")).toInt(-1);
        return bus;
    }

    RealBusViewController* openLineThroughSearch()
    {
        app->root()->showPage(app->top(), new SearchViewController);
        app->settle();
        auto* search = qobject_cast<SearchViewController*>(app->top());
        if (!search)
            return nullptr;
        search->keywordField()->setText(line.value(QStringLiteral("name")).toString().section(QLatin1Char('('), 0, 0));
        QTest::mouseClick(search->searchButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !search->getBuslines().isEmpty(); }))
            return nullptr;
        for (int row = 0; row < search->getBuslines().size(); ++row) {
            if (search->getBuslines().at(row).uid == line.value(QStringLiteral("uid")).toString())
                ScreenProbe::tapRow(search->buslineTable(), { 1, row });
        }
        (void)QTest::qWaitFor([&] { return qobject_cast<RealBusViewController*>(app->top()) != nullptr; });
        return qobject_cast<RealBusViewController*>(app->top());
    }

private Q_SLOTS:
    void initTestCase()
    {
#ifndef VELTO_DEVSERVER
        QSKIP("velto-devserver is not built");
#endif
        line = DemoCity::firstLine();
        QVERIFY(!line.isEmpty());
    }
    void init()
    {
        Reachability::setShared(&online);
        server = std::make_unique<DevServer>();
        QVERIFY(server->isRunning());
        app = std::make_unique<RootHarness>();
        app->home.writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8()
            + "\nbusinessBase=" + server->baseUrl().toUtf8() + "\n");
        ScreenProbe::logIn(QStringLiteral("13800000000"));
        app->root()->Notification(QVariant());
    }
    void cleanup()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        AppState::shared().setApplicationState(AppState::Active);
        app.reset();
        server.reset();
        Reachability::setShared(nullptr);
    }

    void alarmFiresOnceWhenTheBusComesNear_data()
    {
        QTest::addColumn<bool>("inFront");
        QTest::newRow("in front: the alert and its sound") << true;
        QTest::newRow("in the background: a local notification") << false;
    }
    void alarmFiresOnceWhenTheBusComesNear()
    {
        QFETCH(bool, inFront);
        RealBusViewController* screen = openLineThroughSearch();
        QVERIFY(screen);
        // Without a chosen station the strip chooses the line's last one.
        const int index = screen->getSelectedIndex();
        const QJsonArray stations = line.value(QStringLiteral("stations")).toArray();
        QCOMPARE(index, stations.size() - 1);
        const QString stationUid = stations.at(index).toString();

        // Stop the clock where the next bus is still well beyond 1500 m: when it is near, wait
        // until it has passed, and the one behind it comes from a whole headway away.
        double clock = 8 * 3600;
        QVERIFY(server->setClock(clock));
        int distance = nearestBus(stationUid).distance;
        for (int tries = 0; distance <= 1800 && tries < 10; ++tries) {
            clock += distance < 0 ? 60 : (distance + 20) / metresPerSecond;
            QVERIFY(server->setClock(clock));
            distance = nearestBus(stationUid).distance;
        }
        QVERIFY2(distance > 1800, qPrintable(QString::number(distance)));

        auto* nameButton = qobject_cast<KitButton*>(
            ViewTag::viewWithTag(ViewTag::viewWithTag(screen->getStationContainerView(), index + 10000), index));
        QVERIFY(nameButton);
        ScreenProbe::longPress(nameButton);
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        AlertView::visibleAlerts().first()->dismissWithClickedButtonIndex(0, false);
        const std::shared_ptr<AlarmInfo> alarm = app->root()->getBusAlarmInfo();
        QVERIFY(alarm);
        QCOMPARE(alarm->busUid, line.value(QStringLiteral("uid")).toString());
        QCOMPARE(alarm->stationUid, stationUid);
        QCOMPARE(ViewTag::tag(screen->getStationAlarmView()), index);
        QVERIFY(screen->getStationAlarmView()->isVisible());

        // The root container keeps asking; with the bus far away nothing fires.
        // (The alarm tracker is the one that asks for a single bus.)
        app->root()->getAlarmTrackProvider()->setTrackInterval(100);
        // Counted on the way to the root container, which stays the tracker's delegate.
        struct CountingDelegate : RealbusTrackDelegate {
            RealbusTrackDelegate* root = nullptr;
            int answers = 0;
            void onRealBusTrackResult(const RealbusResult& result) override
            {
                ++answers;
                root->onRealBusTrackResult(result);
            }
            void onRealBusTrackFailed(int failedInRow) override { root->onRealBusTrackFailed(failedInRow); }
        } counting;
        counting.root = app->root();
        app->root()->getAlarmTrackProvider()->setDelegate(&counting);
        QTRY_VERIFY(counting.answers >= 3);
        app->root()->getAlarmTrackProvider()->setDelegate(app->root());
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(app->root()->getBusAlarmInfo());

        if (!inFront)
            AppState::shared().setApplicationState(AppState::Background);
        const int playsBefore = app->root()->getAlarmSound() ? app->root()->getAlarmSound()->playCount() : 0;
        clock += (distance - 1000) / metresPerSecond;
        QVERIFY(server->setClock(clock));
        const BusInfo bus = nearestBus(stationUid);
        QVERIFY2(bus.distance >= 0 && bus.distance <= 1500, qPrintable(QString::number(bus.distance)));
        QTRY_VERIFY(!app->root()->getBusAlarmInfo());

        if (inFront) {
            QCOMPARE(AlertView::visibleAlerts().size(), 1);
            AlertView* alert = AlertView::visibleAlerts().first();
            QCOMPARE(alert->title(), QStringLiteral("到站提醒"));
            QCOMPARE(alert->message(), ViewController::alarmAlertMessage(*alarm, bus));
            if (app->root()->getAlarmSound())
                QCOMPARE(app->root()->getAlarmSound()->playCount(), playsBefore + 1);
        } else {
            // The tests have no session bus: the desktop cannot show the notification, so the
            // window's alert stands in for it.
            QCOMPARE(AlertView::visibleAlerts().size(), 1);
            QCOMPARE(AlertView::visibleAlerts().first()->message(), ViewController::alarmAlertMessage(*alarm, bus));
            const auto& notifications = LocalNotificationCenter::shared().localNotifications();
            QCOMPARE(notifications.size(), 1);
            QCOMPARE(notifications.first().alertBody, ViewController::alarmNotificationBody(*alarm, bus));
            QVERIFY(notifications.first().alertBody.startsWith(
                line.value(QStringLiteral("name")).toString().section(QLatin1Char('('), 0, 0) + QLatin1Char('-')));
        }
        // The mark is gone from the screen, and the alarm does not fire again.
        QVERIFY(!screen->getStationAlarmView()->isVisible());
        QCOMPARE(screen->getAlarmIndex(), -1);
        QTest::qWait(500);
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(LocalNotificationCenter::shared().localNotifications().size(), inFront ? 0 : 1);
    }
};

QTEST_MAIN(TestAlarmEndToEnd)
#include "tst_alarmendtoend.moc"
