// The application's termination step when the desktop session ends it: the real executable is
// started in a fresh data root as a second launch, gets SIGTERM, SIGINT or SIGHUP, and must quit
// through its termination step, which keeps the login only when automatic login is on. A picture
// being decoded never holds the exit: this test's own program, started as a child, decodes without
// end when it is told to end. A FIFO at any of the program's file names never holds it.
#include "LoopbackHttpServer.h"
#include "TestHome.h"

#include "app/AppDelegate.h"
#include "net/ImageLoader.h"
#include "platform/kit/TerminationSignals.h"
#include "platform/kit/UserDefaults.h"
#include "store/FmdbHelper.h"
#include "store/GonggaoHelper.h"
#include "store/MQuellor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/stat.h>

namespace {
constexpr const char* endlessDecodeArgument = "--endless-decode";
// The program ends this soon after SIGTERM or its window's close, whatever is being decoded.
constexpr int exitBoundMs = 2000;

// The child: a window, the termination signals, and a picture whose decoding never ends and never
// looks whether it should stop. Told "close", it closes its window once the decoding runs.
int endlessDecodeChild(int argc, char* argv[])
{
    const bool closeWindow = std::strcmp(argv[2], "close") == 0;
    QApplication app(argc, argv);
    if (!TerminationSignals::install())
        return 3;
    QWidget window;
    window.show();
    ImageLoader::setDecoder([&window, closeWindow](const QByteArray&, const QSize&, const std::function<bool()>&) {
        std::puts("decoding");
        std::fflush(stdout);
        if (closeWindow)
            QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
        for (;;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return QImage();
    });
    ImageLoader::decode(QByteArray("picture"), QSize(10, 10), &window, [](const QImage&) { });
    return app.exec();
}
} // namespace

class TestTermination : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalRunsTheTerminationStep_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("automaticLogin");
        QTest::addColumn<bool>("keysKept");
        QTest::newRow("SIGTERM, automatic login off") << int(SIGTERM) << "未选中" << false;
        QTest::newRow("SIGTERM, automatic login absent") << int(SIGTERM) << QString() << false;
        QTest::newRow("SIGTERM, automatic login on") << int(SIGTERM) << "选中" << true;
        QTest::newRow("SIGINT, automatic login off") << int(SIGINT) << "未选中" << false;
        QTest::newRow("SIGINT, automatic login on") << int(SIGINT) << "选中" << true;
        QTest::newRow("SIGHUP (terminal closed), automatic login off") << int(SIGHUP) << "未选中" << false;
        QTest::newRow("SIGHUP (terminal closed), automatic login on") << int(SIGHUP) << "选中" << true;
    }
    void signalRunsTheTerminationStep()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, automaticLogin);
        QFETCH(bool, keysKept);

        TestHome home;
        home.writeConfig("[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n");
        {
            auto& defaults = UserDefaults::standardUserDefaults();
            defaults.setBool(true, QStringLiteral("notFirstLaunch"));
            defaults.setObject(AppDelegate::guideVersion(), QStringLiteral("Version"));
            defaults.setObject(QStringLiteral("13800000001"), QStringLiteral("key_current_user_name"));
            defaults.setObject(QStringLiteral("13800000001"), QStringLiteral("userPhone"));
            if (!automaticLogin.isNull())
                defaults.setObject(automaticLogin, QStringLiteral("自动登录"));
            QVERIFY(defaults.synchronize());
        }

        QProcess app;
        app.setProgram(QStringLiteral(VELTO_BINARY_DIR "/velto"));
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start();
        QVERIFY(app.waitForStarted());
        QByteArray output;
        // Running: the launch has chosen the main view.
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += app.readAll();
                return output.contains("程序不是第一次打开") || app.state() == QProcess::NotRunning;
            },
            60000));
        QCOMPARE(app.state(), QProcess::Running);
        ::kill(pid_t(app.processId()), signalNumber);
        QVERIFY(app.waitForFinished(30000));
        output += app.readAll();
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(output.contains("app将要终止"), output.constData());

        home.reloadAll();
        const auto& defaults = UserDefaults::standardUserDefaults();
        QCOMPARE(defaults.contains(QStringLiteral("key_current_user_name")), keysKept);
        QCOMPARE(defaults.contains(QStringLiteral("userPhone")), keysKept);
        QCOMPARE(defaults.boolForKey(QStringLiteral("notFirstLaunch")), true);
    }

    // A FIFO at one of the program's names, where the rider keeps a remembered login with
    // automatic login on (both stores hold rows, so SQLite reads their journals): the home comes
    // up, asks the servers for its data, and the program ends on SIGTERM within the bound.
    void fifoNeverHoldsTheProgram_data()
    {
        QTest::addColumn<QString>("folder"); // below the data root, or "pasteboards"
        QTest::addColumn<QString>("name");
        for (const QString name : { "UserDefaults.ini", "UserDefaults.ini.lock", "UserDefaults.ini.edit-lock",
                 "analytics.log", "analytics.log.1" })
            QTest::newRow(qPrintable(name)) << QString() << name;
        for (const QString base : { "user.sqlite", "gonggao.sqlite" })
            for (const QString suffix : { "", "-journal", "-wal", "-shm" })
                QTest::newRow(qPrintable("Documents/" + base + suffix)) << "Documents" << base + suffix;
        for (const QString name : { "AlixPay-RSAPrivateKey", "AlixPay-RSAPublicKey" })
            QTest::newRow(qPrintable("Documents/" + name)) << "Documents" << name;
        for (const QString name : { "velto.lock", "velto.sock" })
            QTest::newRow(qPrintable("instance/" + name)) << "instance" << name;
        const QString board = QStringLiteral("pb-%1.json").arg(MQuellor::slotPrefix + QStringLiteral("0"));
        QTest::newRow("pasteboard") << "pasteboards" << board;
    }
    void fifoNeverHoldsTheProgram()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);

        TestHome home;
        LoopbackHttpServer server;
        server.setReply({ 200, "{}" });
        home.writeConfig(QStringLiteral("[servers]\nbusDataBase=%1\nbusinessBase=%1\n").arg(server.baseUrl()).toUtf8());
        {
            auto& defaults = UserDefaults::standardUserDefaults();
            defaults.setBool(true, QStringLiteral("notFirstLaunch"));
            defaults.setObject(AppDelegate::guideVersion(), QStringLiteral("Version"));
            defaults.setObject(QStringLiteral("13800000001"), QStringLiteral("key_current_user_name"));
            defaults.setObject(QStringLiteral("13800000001"), QStringLiteral("userPhone"));
            defaults.setObject(QStringLiteral("选中"), QStringLiteral("自动登录"));
            QVERIFY(defaults.synchronize());
            FmdbHelper accounts;
            QVERIFY(accounts.insert({ { QStringLiteral("phonenum"), QStringLiteral("13800000001") },
                { QStringLiteral("password"), QStringLiteral("0123456789abcdef") },
                { QStringLiteral("time"), QStringLiteral("100") } }));
            GonggaoHelper bulletins;
            bulletins.insertGonggaoId(QStringLiteral("7"));
        }
        const QString where = folder == QLatin1String("pasteboards")
            ? qEnvironmentVariable("VELTO_PASTEBOARDS")
            : qEnvironmentVariable("VELTO_HOME") + (folder.isEmpty() ? QString() : QLatin1Char('/') + folder);
        QVERIFY(QDir().mkpath(where));
        const QByteArray fifo = QFile::encodeName(where + QLatin1Char('/') + name);
        QFile::remove(QString::fromLocal8Bit(fifo));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);

        QProcess app;
        app.setProgram(QStringLiteral(VELTO_BINARY_DIR "/velto"));
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start();
        QVERIFY(app.waitForStarted());
        // The home has painted and asks for its data (its requests follow the first paint).
        QVERIFY(QTest::qWaitFor([&] { return !server.requests.isEmpty() || app.state() == QProcess::NotRunning; },
            60000));
        QCOMPARE(app.state(), QProcess::Running);
        // A later start is answered once the work that follows the first paint (the automatic
        // login's read of the saved accounts among it) is done: the link listens after it. Without
        // an instance folder of its own the program has no link.
        if (folder != QLatin1String("instance")) {
            QProcess later;
            later.start(QStringLiteral(VELTO_BINARY_DIR "/velto"), QStringList());
            QVERIFY(later.waitForFinished(30000));
            QVERIFY2(later.exitCode() == 0, later.readAllStandardError().constData());
        }
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ::kill(pid_t(app.processId()), SIGTERM);
        const bool ended = app.waitForFinished(exitBoundMs);
        const QByteArray output = app.readAll();
        if (!ended) {
            app.kill();
            app.waitForFinished(10000);
        }
        QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after SIGTERM:\n").arg(sinceSignal.elapsed())
                     + QString::fromUtf8(output)));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(output.contains("app将要终止"), output.constData());
        struct stat info {};
        QVERIFY(::lstat(fifo.constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    }

    void decodingNeverHoldsTheExit_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("SIGTERM") << "term";
        QTest::newRow("window closed") << "close";
    }
    void decodingNeverHoldsTheExit()
    {
        QFETCH(QString, ending);
        // The exit time runs from the moment this side sees the decoding; a child closing its own
        // window may end before then, which counts as 0 ms.
        QElapsedTimer sinceEnding;
        qint64 endedAfterMs = -1;
        QProcess child;
        connect(&child, &QProcess::finished, this,
            [&] { endedAfterMs = sinceEnding.isValid() ? sinceEnding.elapsed() : 0; });
        child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(endlessDecodeArgument), ending });
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += child.readAllStandardOutput();
                return output.contains("decoding") || child.state() == QProcess::NotRunning;
            },
            30000));
        QVERIFY2(output.contains("decoding"), output.constData());
        sinceEnding.start();
        if (ending == QLatin1String("term") && child.state() != QProcess::NotRunning)
            ::kill(pid_t(child.processId()), SIGTERM);
        // waitForFinished answers false for a child that has ended already.
        if (child.state() != QProcess::NotRunning)
            child.waitForFinished(exitBoundMs);
        QVERIFY2(endedAfterMs >= 0, qPrintable(QStringLiteral("still running after %1 ms").arg(sinceEnding.elapsed())));
        QVERIFY2(endedAfterMs <= exitBoundMs, qPrintable(QStringLiteral("ended only after %1 ms").arg(endedAfterMs)));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // Started with SIGHUP ignored (nohup), the program outlives its terminal; the other two
    // signals are still taken.
    void ignoredHangUpStaysIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        QCOMPARE(::sigaction(SIGHUP, &ignore, nullptr), 0);
        QVERIFY(TerminationSignals::install());
        for (const int signalNumber : { SIGHUP, SIGTERM, SIGINT }) {
            struct sigaction now {};
            QCOMPARE(::sigaction(signalNumber, nullptr, &now), 0);
            QCOMPARE(now.sa_handler == SIG_IGN, signalNumber == SIGHUP);
            QVERIFY(now.sa_handler != SIG_DFL);
        }
    }
};

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], endlessDecodeArgument) == 0)
        return endlessDecodeChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestTermination test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_termination.moc"
