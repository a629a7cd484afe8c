/*
 * Tests that LocalNotificationCenter hands alerts to a desktop notification service over D-Bus,
 * closes them again on cancel, reports the ones that could not be shown, and plays their sounds.
 * initTestCase starts a private dbus-daemon, points the session bus at it, and registers
 * NotificationServer there under a separate named connection, so the code under test and the fake
 * service talk over the bus as two clients. Cases that need that bus skip when no dbus-daemon is
 * found. The no-bus cases instead connect a named connection to a socket path that does not exist.
 * InfoCapture counts the info lines the center logs.
 */
#include "platform/kit/DesktopNotifier.h"
#include "platform/kit/LocalNotificationCenter.h"
#include "platform/kit/SystemSound.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QGuiApplication>
#include <QProcess>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The name registered in serveNotifications; the no-service case unregisters it and registers it
// again to simulate a service that comes up later.
const QString notificationService = QStringLiteral("org.freedesktop.Notifications");

// The notification service of a desktop, as far as the application uses it: it records what it is
// asked and answers ids of its own.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify call, with its arguments as received and the id that was answered, so
    // cases can check what reached the desktop and which ids CloseNotification should later get.
    struct Shown {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
        uint id;
    };
    QList<Shown> shown;
    QList<uint> closed;

public Q_SLOTS:
    // Exported through ExportAllSlots, so the D-Bus method carries the slot's name. Because init
    // empties shown, each case's ids run 700, 703, 706.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        // Not counting from 1, so an id made up by the client would not match by chance.
        const uint id = 700 + uint(shown.size()) * 3;
        shown.append({ appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id });
        return id;
    }
    // Only records the id; the cancel cases compare these ids against the ones Notify answered.
    void CloseNotification(uint id) { closed << id; }
};

// Info lines logged while it lives; other messages go on to the test's own output.
class InfoCapture {
public:
    // Empties the shared list so each capture counts from zero, and keeps the previous handler so
    // it can forward non-info messages and restore it on destruction. previous is static, so two
    // captures must not be alive at once.
    InfoCapture()
    {
        lines().clear();
        previous = qInstallMessageHandler(&InfoCapture::handle);
    }
    ~InfoCapture() { qInstallMessageHandler(previous); }
    // A function-local static, because handle is a plain function pointer with no object. The list
    // outlives the capture, so it can still be read after the capture is gone.
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtInfoMsg)
            lines() << text;
        else if (previous)
            previous(type, context, text);
    }
    static inline QtMessageHandler previous = nullptr;
};

// An empty soundName means the alert has no sound, as the "no sound" row relies on.
LocalNotification alert(const QString& alertBody, const QString& soundName = {})
{
    LocalNotification notification;
    notification.alertBody = alertBody;
    notification.soundName = soundName;
    return notification;
}

} // namespace

// Wrapped in do/while(false) so it acts as one statement, which soundPlaysWithOrWithoutABus needs
// in its unbraced if/else.
#define REQUIRE_PRIVATE_BUS()                                                                                          \
    do {                                                                                                               \
        if (!busReady)                                                                                                 \
            QSKIP("dbus-daemon is not installed (Debian package dbus-daemon)");                                        \
    } while (false)

class TestLocalNotifications : public QObject {
    Q_OBJECT

    QTemporaryDir busDir;
    // Started with --nofork, so this process is the daemon itself and cleanupTestCase can kill it
    // directly.
    QProcess daemon;
    // Set only after the private bus answered an address and the server connection came up.
    bool busReady = false;
    NotificationServer server;

    // The named connection made in startPrivateBus. It is kept apart from the application's
    // session connection so that the center's calls really cross the bus.
    static QDBusConnection serverBus() { return QDBusConnection(QStringLiteral("server")); }

    // Starts a session bus of this test's own, which starts no service of the machine's; answers
    // what went wrong, or an empty text.
    QString startPrivateBus(const QString& program)
    {
        const QString config = QStringLiteral(VELTO_TEST_DATA "/dbus/session-bus.conf");
        daemon.start(program,
            { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address") });
        QByteArray address;
        // With --print-address the daemon writes its address followed by a newline, so reading
        // stops at the first newline. Each wait is at most 10 s. If the daemon exits or stays
        // silent, the address stays empty and stderr is returned as the failure.
        while (!address.contains('\n') && daemon.waitForReadyRead(10000))
            address += daemon.readAllStandardOutput();
        address = address.trimmed();
        if (address.isEmpty())
            return QStringLiteral("dbus-daemon did not start: ")
                + QString::fromLocal8Bit(daemon.readAllStandardError());
        // Before anything connects to the session bus, which Qt connects once per process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("server"));
        return serverBus().isConnected() ? QString() : serverBus().lastError().message();
    }

    bool serveNotifications()
    {
        // The object is exported first. The && means the well-known name is not claimed if the
        // export fails.
        return serverBus().registerObject(
                   QStringLiteral("/org/freedesktop/Notifications"), &server, QDBusConnection::ExportAllSlots)
            && serverBus().registerService(notificationService);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(busDir.isValid());
        // Set before any center exists; presentShowsTheAlertOnTheDesktop expects this text as
        // appName.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Velto 公交"));
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // busReady stays false, so bus cases skip while the no-bus cases still run.
        if (program.isEmpty())
            return; // the cases that need a bus skip
        const QString failure = startPrivateBus(program);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        busReady = true;
        QVERIFY(serveNotifications());
        // The application's session bus is the private one (nothing connected to another before).
        QVERIFY(serverBus().interface()->isServiceRegistered(QDBusConnection::sessionBus().baseService()));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }

    // Clears the records, so each case counts from zero and ids restart at 700.
    void init()
    {
        server.shown.clear();
        server.closed.clear();
    }

    void presentShowsTheAlertOnTheDesktop_data()
    {
        QTest::addColumn<QString>("alertBody");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        // The first line of the alert becomes the summary and the remaining lines the body. An
        // alert of one line has an empty body, and with three lines the last two stay together in
        // the body.
        QTest::newRow("arrival alarm") << QStringLiteral("113路-市府广场\n剩余距离:约500米, 剩余时间:约2分钟")
                                       << QStringLiteral("113路-市府广场")
                                       << QStringLiteral("剩余距离:约500米, 剩余时间:约2分钟");
        QTest::newRow("one line, no body") << QStringLiteral("到站提醒") << QStringLiteral("到站提醒") << QString();
        QTest::newRow("later lines stay in the body")
            << QStringLiteral("线路:113路\n站点:市府广场\n剩余时间:约2分钟") << QStringLiteral("线路:113路")
            << QStringLiteral("站点:市府广场\n剩余时间:约2分钟");
    }

    void presentShowsTheAlertOnTheDesktop()
    {
        REQUIRE_PRIVATE_BUS();
        QFETCH(QString, alertBody);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        LocalNotificationCenter center;
        QSignalSpy notShown(&center, &LocalNotificationCenter::notShown);
        // The list is updated at once, but the Notify reply comes later, which is why the server
        // side is checked with QTRY.
        center.presentLocalNotificationNow(alert(alertBody));
        QCOMPARE(center.localNotifications().size(), 1);
        QCOMPARE(center.localNotifications().first().alertBody, alertBody);

        QTRY_COMPARE(server.shown.size(), 1);
        const NotificationServer::Shown& shown = server.shown.first();
        QCOMPARE(shown.appName, QStringLiteral("Velto 公交"));
        // A new notification replaces none (0), sends no icon, actions or hints, and uses
        // expireTimeout -1, which leaves the timeout to the server under the freedesktop
        // notification spec.
        QCOMPARE(shown.replacesId, 0u);
        QCOMPARE(shown.appIcon, QString());
        QCOMPARE(shown.summary, summary);
        QCOMPARE(shown.body, body);
        QVERIFY(shown.actions.isEmpty());
        QVERIFY(shown.hints.isEmpty());
        QCOMPARE(shown.expireTimeout, -1);
        // shownIds fills only after the Notify reply with the id arrives.
        QTRY_COMPARE(center.desktopNotifier()->shownIds().size(), 1);
        QCOMPARE(notShown.size(), 0);
    }

    void cancelClosesExactlyTheShownNotifications()
    {
        REQUIRE_PRIVATE_BUS();
        LocalNotificationCenter center;
        center.presentLocalNotificationNow(alert(QStringLiteral("113路-市府广场\n剩余距离:约500米")));
        center.presentLocalNotificationNow(alert(QStringLiteral("15路-火车站\n剩余距离:约1.2公里")));
        QTRY_COMPARE(server.shown.size(), 2);
        // After init these are 700 and 703.
        const uint first = server.shown.at(0).id;
        const uint second = server.shown.at(1).id;
        QVERIFY(first != second);
        // The ids come back asynchronously; closing those not yet back is another case, below.
        QTRY_COMPARE(center.desktopNotifier()->shownIds(), QList<uint>({ first, second }));

        center.cancelAllLocalNotifications();
        QVERIFY(center.localNotifications().isEmpty());
        QTRY_COMPARE(server.closed.size(), 2);
        // Compared as sets, because the order of the close calls is not checked.
        QCOMPARE(QSet<uint>(server.closed.cbegin(), server.closed.cend()), QSet<uint>({ first, second }));

        // What was closed is forgotten: the next cancel closes only the newer one.
        center.presentLocalNotificationNow(alert(QStringLiteral("2路-北站")));
        QTRY_COMPARE(server.shown.size(), 3);
        const uint third = server.shown.at(2).id;
        QTRY_COMPARE(center.desktopNotifier()->shownIds(), QList<uint>({ third }));
        center.cancelAllLocalNotifications();
        QTRY_COMPARE(server.closed.size(), 3);
        QCOMPARE(server.closed.last(), third);
    }

    // Cancel comes before the Notify reply, so the center must still close the notification once
    // its id arrives. Here the closed id must be 700.
    void cancelBeforeTheIdArrivesStillCloses()
    {
        REQUIRE_PRIVATE_BUS();
        LocalNotificationCenter center;
        center.presentLocalNotificationNow(alert(QStringLiteral("113路-市府广场")));
        center.cancelAllLocalNotifications();
        QTRY_COMPARE(server.closed.size(), 1);
        QCOMPARE(server.shown.size(), 1);
        QCOMPARE(server.closed.first(), server.shown.first().id);
    }

    void withoutAServiceTheListStaysAndOneLineIsLogged()
    {
        REQUIRE_PRIVATE_BUS();
        // With the name released, each Notify call gets an error reply.
        QVERIFY(serverBus().unregisterService(notificationService));
        InfoCapture info;
        LocalNotificationCenter center;
        QSignalSpy notShown(&center, &LocalNotificationCenter::notShown);
        center.presentLocalNotificationNow(alert(QStringLiteral("113路-市府广场\n剩余距离:约500米")));
        center.presentLocalNotificationNow(alert(QStringLiteral("15路-火车站")));
        QCOMPARE(center.localNotifications().size(), 2);
        // Two failures produce exactly one logged line.
        QTRY_COMPARE(InfoCapture::lines().size(), 1);
        // Whoever raised them hears that neither was shown, so the rider can be told another way.
        QTRY_COMPARE(notShown.size(), 2);
        QCOMPARE(notShown.at(0).at(0).value<LocalNotification>().alertBody,
            QStringLiteral("113路-市府广场\n剩余距离:约500米"));
        QCOMPARE(notShown.at(1).at(0).value<LocalNotification>().alertBody, QStringLiteral("15路-火车站"));

        // A service that comes up later is used: the errors did not switch the desktop side off.
        QVERIFY(serverBus().registerService(notificationService));
        center.presentLocalNotificationNow(alert(QStringLiteral("2路-北站")));
        QTRY_COMPARE(server.shown.size(), 1);
        center.cancelAllLocalNotifications();
        // Closing only what was shown also means both error answers have been handled by now.
        QTRY_COMPARE(server.closed, QList<uint>({ server.shown.first().id }));
        QVERIFY(center.localNotifications().isEmpty());
        // Still one line: the later success and cancel log nothing new.
        QCOMPARE(InfoCapture::lines().size(), 1);
    }

    // Runs without dbus-daemon. With the connection already down, the results are checked at once,
    // without QTRY.
    void withoutABusTheListStaysAndOneLineIsLogged()
    {
        const QString name = QStringLiteral("no-bus");
        QDBusConnection::connectToBus(QStringLiteral("unix:path=") + busDir.filePath(QStringLiteral("absent")), name);
        QVERIFY(!QDBusConnection(name).isConnected());
        InfoCapture info;
        {
            // The center is given the name of the broken connection instead of the session bus.
            LocalNotificationCenter center(name);
            QSignalSpy notShown(&center, &LocalNotificationCenter::notShown);
            center.presentLocalNotificationNow(alert(QStringLiteral("113路-市府广场\n剩余距离:约500米")));
            center.presentLocalNotificationNow(alert(QStringLiteral("15路-火车站")));
            QCOMPARE(center.localNotifications().size(), 2);
            QCOMPARE(InfoCapture::lines().size(), 1);
            QCOMPARE(notShown.size(), 2);
            center.cancelAllLocalNotifications();
            QVERIFY(center.localNotifications().isEmpty());
        }
        // Frees the name so soundPlaysWithOrWithoutABus can connect "no-bus" again.
        QDBusConnection::disconnectFromBus(name);
    }

    void soundPlaysWithOrWithoutABus_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("soundName");
        QTest::addColumn<int>("plays");
        // Two presents give two plays. bell.wav is not among the resources, so sound() answers
        // null and the count is taken as 0, the same as with no sound.
        QTest::newRow("alarm, no bus") << QStringLiteral("no-bus") << QStringLiteral("alarm.wav") << 2;
        QTest::newRow("alarm, session bus") << QString() << QStringLiteral("alarm.wav") << 2;
        QTest::newRow("sound not in the resources") << QStringLiteral("no-bus") << QStringLiteral("bell.wav") << 0;
        QTest::newRow("no sound") << QStringLiteral("no-bus") << QString() << 0;
    }

    void soundPlaysWithOrWithoutABus()
    {
        QFETCH(QString, connection);
        QFETCH(QString, soundName);
        QFETCH(int, plays);
        // An empty connection name means the default session bus, which here is the private one.
        if (connection.isEmpty())
            REQUIRE_PRIVATE_BUS();
        else
            QDBusConnection::connectToBus(
                QStringLiteral("unix:path=") + busDir.filePath(QStringLiteral("absent")), connection);
        // Swallows the info lines the no-bus rows log.
        InfoCapture quiet;
        LocalNotificationCenter center(connection);
        center.presentLocalNotificationNow(alert(QStringLiteral("113路-市府广场"), soundName));
        center.presentLocalNotificationNow(alert(QStringLiteral("113路-市府广场"), soundName));
        QVERIFY(center.desktopNotifier());
        // May be null, so the count is read only through the guard.
        const SystemSound* sound = center.desktopNotifier()->sound(soundName);
        QCOMPARE(sound ? sound->playCount() : 0, plays);
        if (plays) {
            QCOMPARE(sound->source(), QStringLiteral(":/sounds/alarm.wav"));
            // The same sound, loaded to the end: a sound still loading when the program exits
            // hangs Qt 6.4's sample cache in its exit handler.
            QSoundEffect loaded;
            loaded.setSource(QUrl(QStringLiteral("qrc") + sound->source()));
            QTRY_COMPARE(loaded.status(), QSoundEffect::Ready);
        }
        // A named connection is removed so its name can be reused. On the session bus, the case
        // waits until both alerts have reached the server.
        if (!connection.isEmpty())
            QDBusConnection::disconnectFromBus(connection);
        else
            QTRY_COMPARE(server.shown.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLocalNotifications)
#include "tst_localnotifications.moc"
