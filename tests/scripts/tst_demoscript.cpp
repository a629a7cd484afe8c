// scripts/demo as a developer runs it, on the build this test belongs to: two demos on two data
// roots keep their own server logs, and without a display the script says so and starts nothing.
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString script = QStringLiteral(VELTO_SOURCE_DIR "/scripts/demo");

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One run of the script on its own data root, with the window drawn off screen.
struct Demo {
    QTemporaryDir home;
    QProcess process;
    QString output;
    QString port;
    QString log;

    void start(const QStringList& unset = {})
    {
        output.clear();
        port.clear();
        log.clear();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELTO_DEMO_BUILT"), QStringLiteral("1"));
        env.insert(QStringLiteral("VELTO_BUILD_DIR"), QStringLiteral(VELTO_BINARY_DIR));
        env.insert(QStringLiteral("VELTO_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("VELTO_PASTEBOARDS"), home.filePath(QStringLiteral("pasteboards")));
        for (const QString& name : unset)
            env.remove(name);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("bash"), { script });
    }
    // Waits for the line that gives the server's address and its log.
    bool waitForServer()
    {
        static const QRegularExpression line(
            QStringLiteral("velto-devserver on http://127\\.0\\.0\\.1:(\\d+)/ \\(log: (.*)\\)\\n"));
        return QTest::qWaitFor(
            [&] {
                output += QString::fromUtf8(process.readAll());
                const QRegularExpressionMatch match = line.match(output);
                if (match.hasMatch()) {
                    port = match.captured(1);
                    log = match.captured(2);
                }
                return match.hasMatch() || process.state() == QProcess::NotRunning;
            },
            120000)
            && !port.isEmpty();
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate(); // the script stops the application and the server as it ends
        if (!process.waitForFinished(30000))
            process.kill();
    }
    ~Demo() { stop(); }
};
} // namespace

class TestDemoScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoDataRootsKeepTheirOwnServerLogs()
    {
        auto first = std::make_unique<Demo>();
        first->start();
        QVERIFY2(first->waitForServer(), qPrintable(first->output));
        QCOMPARE(first->log, QDir(first->home.filePath(QStringLiteral("data"))).filePath("demo-devserver.log"));

        Demo second;
        second.start();
        QVERIFY2(second.waitForServer(), qPrintable(second.output));
        QVERIFY(second.log != first->log);
        QVERIFY(second.port != first->port);

        // The first server still writes into the first log, which holds its own start only.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(
            QUrl(QStringLiteral("http://127.0.0.1:%1/devserver/fault?mode=none&path=demo-check").arg(first->port)))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QTRY_VERIFY(readAll(first->log).contains(QStringLiteral("fault none for demo-check")));
        const QString firstLog = readAll(first->log);
        QVERIFY(firstLog.contains(QStringLiteral("listening 127.0.0.1:") + first->port + QLatin1Char('\n')));
        QVERIFY(!firstLog.contains(QStringLiteral("listening 127.0.0.1:") + second.port + QLatin1Char('\n')));
        QVERIFY(readAll(second.log).contains(QStringLiteral("listening 127.0.0.1:") + second.port));

        // A later run on the first data root adds to its log and reads its own port.
        first->stop();
        const QString before = readAll(first->log);
        first->start();
        QVERIFY2(first->waitForServer(), qPrintable(first->output));
        const QString after = readAll(first->log);
        QVERIFY(after.startsWith(before));
        QVERIFY(after.mid(before.size()).contains(QStringLiteral("listening 127.0.0.1:") + first->port + '\n'));
    }

    void withoutADisplayItSaysSo()
    {
        Demo demo;
        demo.start({ QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM") });
        QVERIFY(demo.process.waitForFinished(60000));
        QCOMPARE(demo.process.exitCode(), 1);
        QVERIFY(QString::fromUtf8(demo.process.readAll()).contains(QStringLiteral("no display")));
        QVERIFY(!QDir(demo.home.filePath(QStringLiteral("data"))).exists());
    }
};

QTEST_MAIN(TestDemoScript)
#include "tst_demoscript.moc"
