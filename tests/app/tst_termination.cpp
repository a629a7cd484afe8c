// The application's termination step when the desktop session ends it: the real executable is
// started in a fresh data root as a second launch, gets SIGTERM, SIGINT or SIGHUP, and must quit
// through its termination step, which keeps the login only when automatic login is on.
#include "TestHome.h"

#include "app/AppDelegate.h"
#include "platform/kit/TerminationSignals.h"
#include "platform/kit/UserDefaults.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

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

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_termination.moc"
