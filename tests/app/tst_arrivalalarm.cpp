/*
 * Qt Test cases for the root ViewController's arrival alarm. setBusAlarmInfo starts tracking the
 * alarm's line and station through the server named busDataBase; the tests wait for that request,
 * then feed answers straight into onRealBusTrackResult. A firing alarm clears the alarm info and
 * the track URL and plays the alarm sound. In front, it shows an alert; in the background, it
 * posts a local notification; and it tells each stacked screen. init gives each case a new
 * RootHarness, a fixed reachability, a canned server reply, the Active state and no notifications;
 * cleanup undoes these in reverse.
 */
#include "LoopbackHttpServer.h"
#include "RootHarness.h"

#include "app/BaseViewController.h"
#include "app/ViewController.h"
#include "data/AlarmInfo.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/AppState.h"
#include "platform/kit/DesktopNotifier.h"
#include "platform/kit/LocalNotificationCenter.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/SystemSound.h"

#include <QLabel>
#include <QtTest>

namespace {

// A screen that counts the end-of-alarm broadcasts it receives.
class AlarmProbe : public BaseViewController {
public:
    // pos is what getMyViewPosition reports for this screen; received collects each end-of-alarm
    // broadcast as "busUid/stationUid".
    explicit AlarmProbe(qint64 pos)
        : pos(pos)
    {
    }
    qint64 getMyViewPosition() const override { return pos; }
    void onFinishAlarmReceive(const QString& busUid, const QString& stationUid) override
    {
        received << busUid + QLatin1Char('/') + stationUid;
    }
    qint64 pos;
    QStringList received;
};

// The line and station names here are the ones the expected alert and notification texts quote.
std::shared_ptr<AlarmInfo> alarm()
{
    auto info = std::make_shared<AlarmInfo>();
    info->busUid = QStringLiteral("line-a");
    info->stationUid = QStringLiteral("sid-1");
    info->busName = QStringLiteral("113路(北站-南塔)");
    info->stationName = QStringLiteral("市府广场");
    return info;
}

// How often the notifications' alarm sound has played in this process.
int alarmNotificationPlays()
{
    // Zero when there is no desktop notifier yet, or when it has no "alarm.wav" sound, so a count
    // taken before any notification is 0.
    const DesktopNotifier* desktop = LocalNotificationCenter::shared().desktopNotifier();
    const SystemSound* sound = desktop ? desktop->sound(QStringLiteral("alarm.wav")) : nullptr;
    return sound ? sound->playCount() : 0;
}

// Each distance gets cost = distance / 300 in integer division: 1500 gives 5, 1000 and 1001 give
// 3, and 800 gives 2. These are the minutes in the expected texts.
RealbusResult answer(const QString& uid, const QString& sid, const QList<int>& distances)
{
    RealbusResult result;
    result.uid = uid;
    result.sid = sid;
    for (int distance : distances) {
        BusInfo bus;
        bus.distance = distance;
        bus.cost = distance / 300;
        result.buss << bus;
    }
    return result;
}

} // namespace

class TestArrivalAlarm : public QObject {
    Q_OBJECT

    std::unique_ptr<RootHarness> harness;
    // A member, so it outlives each case's harness; init installs it as the shared reachability,
    // and cleanup removes it.
    FixedReachability online { 1 };
    // One server for every case: init clears its requests, but late requests from earlier cases
    // can still land here.
    LoopbackHttpServer server;

private Q_SLOTS:
    void init()
    {
        // Reachability is installed before the harness is built, and the config is written into
        // the new harness's home once it exists.
        Reachability::setShared(&online);
        harness = std::make_unique<RootHarness>();
        harness->home.writeConfig(("[servers]\nbusDataBase=" + server.baseUrl() + "\n").toUtf8());
        // Every request gets status 200 and a body whose "lines" holds line-a.
        server.setReply({ 200, R"({"status":200,"lines":[{"uid":"line-a","list":[]}]})" });
        server.requests.clear();
        AppState::shared().setApplicationState(AppState::Active);
        LocalNotificationCenter::shared().cancelAllLocalNotifications();
    }
    void cleanup()
    {
        // Open alerts are dismissed without animation before the harness goes, so the next case's
        // visibleAlerts counts start at zero.
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        harness.reset();
        AppState::shared().setApplicationState(AppState::Active);
        Reachability::setShared(nullptr);
    }

    // Only the first bus of an answer for the alarm's line and station counts, at 1500 m or less.
    void alarmTest_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QList<int>>("distances");
        QTest::addColumn<bool>("fires");
        // 1500 m fires, but 1501 m does not, even with a second bus at 200 m, because only the
        // first bus is looked at.
        QTest::newRow("first bus at 1500 m") << "line-a" << "sid-1" << QList<int> { 1500, 3000 } << true;
        QTest::newRow("first bus at 1501 m, a later one nearer")
            << "line-a" << "sid-1" << QList<int> { 1501, 200 } << false;
        QTest::newRow("no buses") << "line-a" << "sid-1" << QList<int>() << false;
        QTest::newRow("another line") << "line-b" << "sid-1" << QList<int> { 100 } << false;
        QTest::newRow("another station") << "line-a" << "sid-2" << QList<int> { 100 } << false;
    }
    void alarmTest()
    {
        QFETCH(QString, uid);
        QFETCH(QString, sid);
        QFETCH(QList<int>, distances);
        QFETCH(bool, fires);

        ViewController* root = harness->root();
        root->setBusAlarmInfo(alarm());
        // The answer is fed only once the tracking request for line-a and sid-1 has reached the
        // server, so tracking is under way.
        QTRY_VERIFY(std::any_of(server.requests.begin(), server.requests.end(),
            [](const LoopbackHttpServer::Request& r) { return r.target.contains("lid=line-a&sid=sid-1&num=1"); }));
        SystemSound* sound = root->getAlarmSound();
        QVERIFY(sound);
        const int plays = sound->playCount();

        root->onRealBusTrackResult(answer(uid, sid, distances));
        // Firing clears the alarm info and nulls the provider's task URL; a row that does not fire
        // leaves both set.
        QCOMPARE(!root->getBusAlarmInfo(), fires);
        QCOMPARE(root->getAlarmTrackProvider()->getTaskUrl().isNull(), fires);
        QCOMPARE(AlertView::visibleAlerts().size(), fires ? 1 : 0);
        QCOMPARE(sound->playCount(), plays + (fires ? 1 : 0));
        if (fires) {
            AlertView* alert = AlertView::visibleAlerts().first();
            QCOMPARE(alert->title(), QStringLiteral("到站提醒"));
            // 1500 m is shown as about 1.5 km, and 1500 / 300 gives the 5 minutes.
            QCOMPARE(alert->message(),
                QStringLiteral("线路:113路(北站-南塔)\n站点:市府广场\n剩余距离:约1.5公里\n剩余时间:约5分钟"));
            QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("关闭"));
            for (QLabel* label : alert->labels())
                QVERIFY(label->alignment() & Qt::AlignLeft);
            // Once fired, a second answer in range changes nothing.
            root->onRealBusTrackResult(answer(uid, sid, distances));
            QCOMPARE(AlertView::visibleAlerts().size(), 1);
        }
    }

    // In the background the alarm is a notification whose line name stops at "(".
    void notificationInTheBackground_data()
    {
        QTest::addColumn<QString>("busName");
        QTest::addColumn<int>("distance");
        QTest::addColumn<QString>("body");
        // 1000 m stays in metres, while 1001 m becomes kilometres with one decimal; both take 3
        // minutes, from integer division by 300.
        QTest::newRow("direction cut, metres")
            << "113路(北站-南塔)" << 1000 << "113路-市府广场\n剩余距离:约1000米, 剩余时间:约3分钟";
        QTest::newRow("no direction, kilometres")
            << "环线" << 1001 << "环线-市府广场\n剩余距离:约1.0公里, 剩余时间:约3分钟";
    }
    void notificationInTheBackground()
    {
        QFETCH(QString, busName);
        QFETCH(int, distance);
        QFETCH(QString, body);

        AppState::shared().setApplicationState(AppState::Background);
        auto info = alarm();
        info->busName = busName;
        harness->root()->setBusAlarmInfo(info);
        harness->root()->onRealBusTrackResult(answer("line-a", "sid-1", { distance }));
        const auto& list = LocalNotificationCenter::shared().localNotifications();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().alertBody, body);
        QCOMPARE(list.first().soundName, QStringLiteral("alarm.wav"));
        // Every field of the single notification is checked, including its sound name and a
        // repeatInterval of 16.
        QCOMPARE(list.first().repeatInterval, 16);

        // Back in front, the notification is taken away.
        AppState::shared().setApplicationState(AppState::Active);
        QVERIFY(LocalNotificationCenter::shared().localNotifications().isEmpty());
    }

    // These tests run without a session bus, so the desktop cannot show the notification: the rider
    // gets the window's alert instead, and the notification's sound once, not a second time.
    void unshownNotificationFallsBackToTheAlert()
    {
        // While the application is Inactive, the notification is queued, but the alert still
        // appears later, so the check below polls for it.
        AppState::shared().setApplicationState(AppState::Inactive);
        ViewController* root = harness->root();
        const int rootPlays = root->getAlarmSound()->playCount();
        const int notificationPlays = alarmNotificationPlays();
        root->setBusAlarmInfo(alarm());
        root->onRealBusTrackResult(answer("line-a", "sid-1", { 800 }));
        QVERIFY(!root->getBusAlarmInfo());
        QCOMPARE(LocalNotificationCenter::shared().localNotifications().size(), 1);

        QTRY_COMPARE(AlertView::visibleAlerts().size(), 1);
        AlertView* alert = AlertView::visibleAlerts().first();
        QCOMPARE(alert->title(), QStringLiteral("到站提醒"));
        QCOMPARE(alert->message(),
            QStringLiteral("线路:113路(北站-南塔)\n站点:市府广场\n剩余距离:约800米\n剩余时间:约2分钟"));
        // Only the notifications' sound plays, once; the root's own alarm sound keeps its count.
        QCOMPARE(alarmNotificationPlays(), notificationPlays + 1);
        QCOMPARE(root->getAlarmSound()->playCount(), rootPlays);
    }

    // Every screen on the stack hears of the end once, bottom first; a new alarm replaces the old.
    void endReachesEveryScreenOnce()
    {
        ViewController* root = harness->root();
        // The second screen is pushed above the first, and settle() lets both pushes finish.
        auto* first = new AlarmProbe(16);
        auto* second = new AlarmProbe(7);
        root->showPage(harness->top(), first);
        root->showPage(first, second);
        harness->settle();

        auto old = alarm();
        old->stationUid = QStringLiteral("sid-old");
        root->setBusAlarmInfo(old);
        // Setting a second alarm replaces the first, so the provider now tracks sid-1.
        root->setBusAlarmInfo(alarm());
        QCOMPARE(root->getAlarmTrackProvider()->getStationUid(), QStringLiteral("sid-1"));
        // An answer still under way for the replaced alarm is ignored.
        root->onRealBusTrackResult(answer("line-a", "sid-old", { 10 }));
        QVERIFY(root->getBusAlarmInfo());

        root->onRealBusTrackResult(answer("line-a", "sid-1", { 10 }));
        // Each probe records the end exactly once, with the fired alarm's line and station.
        QCOMPARE(first->received, QStringList { "line-a/sid-1" });
        QCOMPARE(second->received, QStringList { "line-a/sid-1" });
    }

    void sameAlarmTwiceSendsOnce()
    {
        // Requests of earlier cases may still reach the shared server: count this station's only.
        auto info = alarm();
        // A station that no other case uses, so that only this case's requests are counted.
        info->stationUid = QStringLiteral("sid-twice");
        auto asked = [this] {
            return std::count_if(server.requests.begin(), server.requests.end(),
                [](const LoopbackHttpServer::Request& r) { return r.target.contains("sid=sid-twice"); });
        };
        ViewController* root = harness->root();
        root->setBusAlarmInfo(info);
        QTRY_COMPARE(asked(), 1);
        // A copy with equal fields, not the same object, must not start a second request; the 300
        // ms wait gives one time to arrive.
        root->setBusAlarmInfo(std::make_shared<AlarmInfo>(*info));
        QTest::qWait(300);
        QCOMPARE(asked(), 1);
    }
};

// As in the other test file, QTEST_MAIN supplies main(), and the .moc include serves the Q_OBJECT
// class declared here.
QTEST_MAIN(TestArrivalAlarm)
#include "tst_arrivalalarm.moc"
