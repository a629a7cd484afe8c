#include "TestHome.h"

#include "platform/kit/InstanceLink.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Returning URLs on the desktop, with the real program: `velto URL` hands the URL to the program
// running on the same data root, or handles it itself after start-up when none runs; a plain
// later start hands over too, so one program runs per data root; an argument that is no URL ends
// the start; and the desktop entry names velto as the handler of its schemes.
class TestReturningUrls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        // The link lives in the data root (a fresh one per test); a private runtime folder keeps
        // whatever else the program puts there apart from a developer's own.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }

    void init()
    {
        home = std::make_unique<TestHome>();
        home->writeConfig("[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n");
    }

    void cleanup()
    {
        for (QProcess* p : { &first, &second, &third }) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        home.reset();
    }

    // A URL given to a second start reaches the running program; the second start ends at once.
    void secondStartHandsTheUrlOver_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        // No payment is open in the running program: it reads the result and does not take it.
        QTest::newRow("WeChat Pay result") << QStringLiteral("wx3f9a2c71b8e05d64://pay/?ret=0")
                                           << QStringLiteral("WeChat Pay result 0 not taken");
        QTest::newRow("Alipay result") << QStringLiteral("wx3f9a2c71b8e05d64://safepay/?resultStatus=6001")
                                       << QStringLiteral("Alipay result 6001 not taken");
    }

    void secondStartHandsTheUrlOver()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        start(first, {});
        QVERIFY2(QTest::qWaitFor([]() { return listening(); }, 30000),
            qPrintable(QString::fromUtf8(first.readAllStandardError())));
        start(second, { url });
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!QString::fromUtf8(second.readAllStandardError()).contains(logged));
        QString out;
        QVERIFY(QTest::qWaitFor([&]() {
            out += QString::fromUtf8(first.readAllStandardError());
            return out.contains(logged);
        }, 15000));
        QCOMPARE(first.state(), QProcess::Running);
    }

    // URLs that only look like a payment's result, handed over as another program or a page
    // would: none is taken as a result, none posts a result text, and the program goes on.
    void lookalikeResultsAreNotTaken_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("app id in the fragment") << QStringLiteral("foo://pay/?ret=0#wx3f9a2c71b8e05d64://pay");
        QTest::newRow("app id in the query")
            << QStringLiteral("foo://safepay/?resultStatus=9000&x=wx3f9a2c71b8e05d64://pay");
        QTest::newRow("Alipay form under http") << QStringLiteral("http://safepay/?resultStatus=9000");
        QTest::newRow("Alipay form under another scheme") << QStringLiteral("foo://safepay/?resultStatus=9000");
        QTest::newRow("app id as a longer scheme") << QStringLiteral("wx3f9a2c71b8e05d64x://pay/?ret=0");
    }

    void lookalikeResultsAreNotTaken()
    {
        QFETCH(QString, url);
        start(first, {});
        QVERIFY(QTest::qWaitFor([]() { return listening(); }, 30000));
        start(second, { url });
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        QString out;
        QVERIFY2(QTest::qWaitFor([&]() {
            out += QString::fromUtf8(first.readAllStandardError());
            return out.contains(QStringLiteral("returning URL not taken"));
        }, 15000), qPrintable(out));
        for (const char* result : { "支付成功", "result = ", "WeChat Pay result", "Alipay result" })
            QVERIFY2(!out.contains(QString::fromUtf8(result)), qPrintable(out));
        QCOMPARE(first.state(), QProcess::Running);
    }

    // A later start without URLs (Qt's own options aside) ends once the running program has
    // taken it, without a window of its own.
    void secondPlainStartHandsOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no argument") << QStringList();
        QTest::newRow("a Qt option only") << QStringList { QStringLiteral("-platform"), QStringLiteral("offscreen") };
    }

    void secondPlainStartHandsOver()
    {
        QFETCH(QStringList, arguments);
        start(first, {});
        QVERIFY(QTest::qWaitFor([]() { return listening(); }, 30000));
        start(second, arguments);
        QVERIFY2(second.waitForFinished(15000), "the second start runs a program of its own");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        // The running program still takes URLs.
        QVERIFY(InstanceLink::sendToRunning(home->path() + QStringLiteral("/home"),
            { QStringLiteral("wx3f9a2c71b8e05d64://pay/?ret=-3") }));
        QString out;
        QVERIFY(QTest::qWaitFor([&]() {
            out += QString::fromUtf8(first.readAllStandardError());
            return out.contains(QStringLiteral("WeChat Pay result -3 not taken"));
        }, 15000));
    }

    // Two starts at once, before either has painted: one program runs, the other hands over to it
    // once it listens and ends.
    void startsAtOnceLeaveOneProgram()
    {
        start(first, {});
        start(second, {});
        QProcess* ended = nullptr;
        QVERIFY(QTest::qWaitFor([&]() {
            for (QProcess* p : { &first, &second })
                if (p->state() == QProcess::NotRunning)
                    ended = p;
            return ended != nullptr;
        }, 30000));
        QCOMPARE(ended->exitStatus(), QProcess::NormalExit);
        QCOMPARE(ended->exitCode(), 0);
        QProcess* running = ended == &first ? &second : &first;
        QCOMPARE(running->state(), QProcess::Running);
        QVERIFY(QTest::qWaitFor([]() { return listening(); }, 30000));
        // A third start still finds the one program.
        start(third, {});
        QVERIFY(third.waitForFinished(15000));
        QCOMPARE(third.exitCode(), 0);
        QCOMPARE(running->state(), QProcess::Running);
    }

    // An argument that is no URL ends the start with a message and a non-zero status, before any
    // window and whether or not a program runs; nothing it was given is opened or handed over.
    void unknownArgumentEndsTheStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("programRuns");
        QTest::newRow("option") << QStringList { QStringLiteral("--bogus") } << false;
        QTest::newRow("word") << QStringList { QStringLiteral("bogus") } << false;
        QTest::newRow("URL and an option")
            << QStringList { QStringLiteral("wx3f9a2c71b8e05d64://pay/?ret=0"), QStringLiteral("--bogus") } << false;
        QTest::newRow("URL and an option, a program runs")
            << QStringList { QStringLiteral("wx3f9a2c71b8e05d64://pay/?ret=0"), QStringLiteral("--bogus") } << true;
    }

    void unknownArgumentEndsTheStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, programRuns);
        if (programRuns) {
            start(first, {});
            QVERIFY(QTest::qWaitFor([]() { return listening(); }, 30000));
        }
        start(second, arguments);
        QVERIFY2(second.waitForFinished(15000), "the start with a wrong argument runs a program");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 2);
        const QString error = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(error.contains(QStringLiteral("bogus is not an address velto opens")), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("usage: velto [URL...]")));
        QVERIFY(!error.contains(QStringLiteral("WeChat Pay result")));
        if (programRuns) {
            // Nothing reached the running program: the next URL it logs is the first.
            QVERIFY(InstanceLink::sendToRunning(home->path() + QStringLiteral("/home"),
                { QStringLiteral("wx3f9a2c71b8e05d64://pay/?ret=-4") }));
            QString out;
            QVERIFY(QTest::qWaitFor([&]() {
                out += QString::fromUtf8(first.readAllStandardError());
                return out.contains(QStringLiteral("WeChat Pay result -4 not taken"));
            }, 15000));
            QVERIFY(!out.contains(QStringLiteral("WeChat Pay result 0")));
        }
    }

    // Without a running program the URL is handled once this one has started, and this one then
    // takes the URLs of later starts.
    void firstStartHandlesItsOwnUrl()
    {
        start(first, { QStringLiteral("wx3f9a2c71b8e05d64://pay/?ret=-4") });
        QString out;
        QVERIFY(QTest::qWaitFor([&]() {
            out += QString::fromUtf8(first.readAllStandardError());
            return out.contains(QStringLiteral("WeChat Pay result -4 not taken"));
        }, 30000));
        // It listens once its first screen has painted.
        QVERIFY(QTest::qWaitFor([]() { return listening(); }, 30000));
    }

    // Another user's program or a stray peer cannot flood the link: an over-long line is dropped
    // and the program keeps taking URLs.
    void malformedPeerIsDropped()
    {
        start(first, {});
        QVERIFY(QTest::qWaitFor([]() { return listening(); }, 30000));
        QLocalSocket peer;
        peer.connectToServer(InstanceLink::serverPath(home->path() + QStringLiteral("/home")));
        QVERIFY(peer.waitForConnected(3000));
        peer.write(QByteArray(64 * 1024, 'a'));
        QVERIFY(peer.waitForDisconnected(5000));
        QVERIFY(InstanceLink::sendToRunning(home->path() + QStringLiteral("/home"),
            { QStringLiteral("wx3f9a2c71b8e05d64://pay/?ret=-5") }));
        QString out;
        QVERIFY(QTest::qWaitFor([&]() {
            out += QString::fromUtf8(first.readAllStandardError());
            return out.contains(QStringLiteral("WeChat Pay result -5 not taken"));
        }, 15000));
    }

    void desktopEntryNamesTheSchemes()
    {
        QTemporaryDir xdg;
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), xdg.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("VELTO_EXECUTABLE"), QStringLiteral(VELTO_EXECUTABLE));
        script.setProcessEnvironment(env);
        // Run twice: the defaults are not repeated.
        for (int i = 0; i < 2; ++i) {
            script.start(QStringLiteral(VELTO_SOURCE_DIR "/scripts/install-desktop-entry"), {});
            QVERIFY(script.waitForFinished(30000));
            QCOMPARE(script.exitCode(), 0);
        }
        QFile entry(xdg.path() + QStringLiteral("/data/applications/velto.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        QVERIFY(text.contains(QStringLiteral("MimeType=x-scheme-handler/wx3f9a2c71b8e05d64;")));
        QVERIFY(text.contains(QStringLiteral("velto\" %u")));
        QVERIFY(text.contains(QStringLiteral("VELTO_HOME=") + home->path()));
        QFile list(xdg.path() + QStringLiteral("/config/mimeapps.list"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(
            list.readAll(), QByteArray("[Default Applications]\nx-scheme-handler/wx3f9a2c71b8e05d64=velto.desktop\n"));
    }

private:
    static bool listening()
    {
        QLocalSocket probe;
        probe.connectToServer(InstanceLink::serverPath(qEnvironmentVariable("VELTO_HOME")));
        return probe.waitForConnected(200);
    }

    void start(QProcess& process, const QStringList& arguments)
    {
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start(QStringLiteral(VELTO_EXECUTABLE), arguments);
        QVERIFY(process.waitForStarted());
    }

    QTemporaryDir runtime;
    std::unique_ptr<TestHome> home;
    QProcess first;
    QProcess second;
    QProcess third;
};

QTEST_MAIN(TestReturningUrls)
#include "tst_returningurls.moc"
