#include "TestHome.h"

#include "platform/kit/InstanceLink.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Returning URLs on the desktop, with the real program: `velto URL` hands the URL to the program
// running on the same data root, or handles it itself after start-up when none runs; and the
// desktop entry names velto as the handler of its schemes.
class TestReturningUrls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        // The socket goes into the runtime folder: a private one keeps the test apart from a
        // developer's own running program.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }

    void init()
    {
        home = std::make_unique<TestHome>();
        home->writeConfig("[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n");
    }

    void cleanup()
    {
        for (QProcess* p : { &first, &second }) {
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
        QTest::newRow("WeChat Pay result") << QStringLiteral("wx3f9a2c71b8e05d64://pay/?ret=0") << QStringLiteral("支付成功");
        QTest::newRow("Alipay result") << QStringLiteral("wx3f9a2c71b8e05d64://safepay/?resultStatus=6001")
                                       << QStringLiteral("\"resultStatus\":\"6001\"");
    }

    void secondStartHandsTheUrlOver()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        start(first, {});
        QVERIFY2(QTest::qWaitFor([]() { return listening(); }, 30000), qPrintable(QString::fromUtf8(first.readAllStandardError())));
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

    // Without a running program the URL is handled once this one has started, and this one then
    // takes the URLs of later starts.
    void firstStartHandlesItsOwnUrl()
    {
        start(first, { QStringLiteral("wx3f9a2c71b8e05d64://pay/?ret=-4") });
        QString out;
        QVERIFY(QTest::qWaitFor([&]() {
            out += QString::fromUtf8(first.readAllStandardError());
            return out.contains(QStringLiteral("授权失败"));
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
            return out.contains(QStringLiteral("微信不支持"));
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
        QCOMPARE(list.readAll(), QByteArray("[Default Applications]\nx-scheme-handler/wx3f9a2c71b8e05d64=velto.desktop\n"));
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
};

QTEST_MAIN(TestReturningUrls)
#include "tst_returningurls.moc"
