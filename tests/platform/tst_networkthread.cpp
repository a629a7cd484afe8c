#include "FloodServer.h"
#include "TestHome.h"

#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace {

constexpr int kLookupSeconds = 30; // the preloaded lookup's sleep: far beyond every bound checked
const char kHangingUrl[] = "http://server.hang.test:8080/bus/summary";

// The main loop's longest pause while it runs: a timer of 20 ms that notes the gaps between its ticks.
class LoopWatch {
public:
    LoopWatch()
    {
        clock.start();
        QObject::connect(&tick, &QTimer::timeout, [this] {
            longest = qMax(longest, clock.restart());
            ++ticks;
        });
        tick.start(20);
    }
    qint64 longestGapMs() const { return qMax(longest, clock.elapsed()); }
    int ticks = 0;

private:
    QElapsedTimer clock;
    QTimer tick;
    qint64 longest = 0;
};

NetworkBackend::Request hanging(int deadlineMs)
{
    NetworkBackend::Request request;
    request.url = QUrl(QString::fromLatin1(kHangingUrl));
    request.deadlineMs = deadlineMs;
    return request;
}

void say(const char* name, qint64 value)
{
    std::printf("%s %lld\n", name, static_cast<long long>(value));
    std::fflush(stdout);
}

// An answer of "ok" on a connection of its own.
const QByteArray kOkAnswer = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok";

// An answer whose head repeats one line (%1: a number, so that each line may differ) as often as
// the head's bound lets it, with a body of "ok" unless the line gives the length itself.
QByteArray repeatedHead(const QByteArray& line, int times = 3400)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    if (!line.startsWith("Content-Length"))
        head += "Content-Length: 2\r\n";
    for (int i = 0; i < times; ++i)
        head += QByteArray(line).replace("%1", QByteArray::number(i)) + "\r\n";
    return head + "\r\nok";
}

// The hostile side of a row: an address answered by `hostile` (a server answering with its head,
// or a proxy answering CONNECT with a 407 and a body without end).
struct Hostile {
    explicit Hostile(const QByteArray& answer)
        : server(answer.isEmpty() ? std::make_unique<FloodServer>(FloodServer::ProxyAuthLength)
                                  : std::make_unique<FloodServer>(answer))
        , viaProxy(answer.isEmpty())
    {
    }
    [[nodiscard]] QUrl url() const
    {
        return viaProxy ? QUrl(QStringLiteral("https://velto.test/bus/summary"))
                        : QUrl(server->baseUrl() + QStringLiteral("bus/summary"));
    }
    // https_proxy for the proxy's rows, in the environment given or in this process's.
    void setProxy(QProcessEnvironment* environment = nullptr) const
    {
        if (!viaProxy)
            return;
        if (environment)
            environment->insert(QStringLiteral("https_proxy"), server->baseUrl());
        else
            qputenv("https_proxy", server->baseUrl().toUtf8());
    }
    std::unique_ptr<FloodServer> server;
    bool viaProxy;
};

// The rows of the hostile answers that once held the network thread: heads that repeat a name the
// exchange reads, and a proxy that answers CONNECT with a 407 and a body without end (an empty
// answer), at the pictures' cap.
void hostileAnswerRows()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("maxBytes");
    QTest::newRow("Set-Cookie x 3400") << repeatedHead("Set-Cookie:%1=v") << NetworkBackend::imageMaxBytes;
    QTest::newRow("Content-Length x 3400") << repeatedHead("Content-Length:2") << NetworkBackend::imageMaxBytes;
    QTest::newRow("Content-Encoding x 3400") << repeatedHead("Content-Encoding:") << NetworkBackend::imageMaxBytes;
    QTest::newRow("CONNECT answered 407 without end") << QByteArray() << NetworkBackend::imageMaxBytes;
}

// The child of hangingLookupHoldsNoBound, with every name lookup of kHangingUrl hanging: an exchange
// aborted while its lookup runs, then one to the loopback server the parent names
// (VELTO_LOOPBACK_URL), one that reaches its deadline, a blocking one that reaches its deadline,
// and one still looking its name up when the program ends. It prints what it measured.
int lookupChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NetworkBackend* network = Network::backend();
    if (!network)
        return 2;
    QObject context;
    LoopWatch loop;
    QElapsedTimer clock;
    clock.start();
    const quint64 aborted = network->start(
        hanging(60000), &context, [](const NetworkBackend::Response&) { say("aborted_exchange_answered", 1); });
    network->start(hanging(1000), &context, [&](const NetworkBackend::Response& response) {
        say("deadline_ms", clock.elapsed());
        say("deadline_limit_passed", response.limitPassed);
        say("longest_gap_ms", loop.longestGapMs());
        QElapsedTimer blocking;
        blocking.start();
        const NetworkBackend::Response blocked = network->exchangeBlocking(hanging(1000));
        say("blocking_ms", blocking.elapsed());
        say("blocking_limit_passed", blocked.limitPassed);
        network->start(hanging(60000), &context, [](const NetworkBackend::Response&) {});
        QTimer::singleShot(100, &app, [] {
            say("quitting", 1);
            QCoreApplication::quit();
        });
    });
    QTimer::singleShot(300, &app, [&] {
        QElapsedTimer abortClock;
        abortClock.start();
        network->abort(aborted);
        say("abort_ms", abortClock.elapsed());
        // The aborted lookup holds nothing: the next exchange is answered at once.
        NetworkBackend::Request loopback;
        loopback.url = QUrl(qEnvironmentVariable("VELTO_LOOPBACK_URL"));
        network->start(loopback, &context, [abortClock](const NetworkBackend::Response& response) {
            if (response.complete)
                say("loopback_ms", abortClock.elapsed());
        });
    });
    return app.exec();
}

// The child of exitWhileBusy: starts twelve exchanges to the hostile address the parent names
// (VELTO_BUSY_URL, with https_proxy in the environment for a proxy) and quits 150 ms later, while
// the network thread is busy with them.
int busyExitChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NetworkBackend* network = Network::backend();
    if (!network)
        return 2;
    NetworkBackend::Request request;
    request.url = QUrl(qEnvironmentVariable("VELTO_BUSY_URL"));
    request.maxBytes = qEnvironmentVariable("VELTO_BUSY_MAX_BYTES").toLongLong();
    for (int i = 0; i < 12; ++i)
        network->start(request, &app, [](const NetworkBackend::Response&) {});
    QTimer::singleShot(150, &app, &QCoreApplication::quit);
    return app.exec();
}

// The child of keyLogNeverHoldsTheStart: starts the network module with SSLKEYLOGFILE as the
// parent set it, and says so.
int keyLogChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!Network::backend())
        return 2;
    say("started", 1);
    return 0;
}

// Ends the child, if it still runs, when the test leaves.
[[nodiscard]] auto killedAtEnd(QProcess& child)
{
    return qScopeGuard([&child] {
        child.kill();
        child.waitForFinished();
    });
}

int runChild(QProcess& child, const char* mode, const QProcessEnvironment& environment)
{
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(mode) });
    return child.waitForStarted() ? 0 : -1;
}

} // namespace

// The network module's transfers run on a thread of their own: whatever libcurl is doing there (a
// proxy's body it reads for itself, a name lookup that hangs), the caller's deadline, abort and the
// program's end hold, and the caller's loop keeps running.
class TestNetworkThread : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        home = std::make_unique<TestHome>();
        QVERIFY(Network::backend());
    }

    // A proxy that answers CONNECT with a 407 and a body without end: libcurl reads that body
    // itself, a byte at a time. The exchange ends at the bound of such an answer all the same,
    // whatever its deadline and size cap, the connection to the proxy is closed, and the caller's
    // loop runs meanwhile.
    void proxyBodyWithoutEnd_data()
    {
        QTest::addColumn<FloodServer::Kind>("kind");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("blocking");
        constexpr qint64 gigabyte = 1024 * 1024 * 1024;
        QTest::newRow("407 with a length, deadline 1.5 s")
            << FloodServer::ProxyAuthLength << 1500 << gigabyte << false;
        QTest::newRow("407 chunked, deadline 1.5 s") << FloodServer::ProxyAuthChunked << 1500 << gigabyte << false;
        QTest::newRow("407 with a length, cap 256 KiB")
            << FloodServer::ProxyAuthLength << 60000 << qint64(256 * 1024) << false;
        QTest::newRow("407 with a length, blocking, deadline 1.5 s")
            << FloodServer::ProxyAuthLength << 1500 << gigabyte << true;
    }
    void proxyBodyWithoutEnd()
    {
        QFETCH(FloodServer::Kind, kind);
        QFETCH(int, deadlineMs);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, blocking);
        FloodServer proxy(kind);
        qputenv("https_proxy", proxy.baseUrl().toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("https_proxy"); });
        NetworkBackend::Request request;
        request.url = QUrl(QStringLiteral("https://velto.test/bus/summary"));
        request.deadlineMs = deadlineMs;
        request.maxBytes = maxBytes;

        LoopWatch loop;
        QObject context;
        std::optional<NetworkBackend::Response> done;
        std::thread caller;
        if (blocking) {
            caller = std::thread([&] {
                NetworkBackend::Response response = Network::backend()->exchangeBlocking(request);
                QMetaObject::invokeMethod(&context, [&done, response] { done = response; });
            });
        } else {
            Network::backend()->start(
                request, &context, [&done](const NetworkBackend::Response& response) { done = response; });
        }
        QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), qMin(deadlineMs, 20000) + 3000);
        if (caller.joinable())
            caller.join();
        QVERIFY(done->limitPassed);
        QVERIFY(!done->complete);
        // The failure names the bound that ended it.
        QVERIFY2(done->errorString.contains(QLatin1String("CONNECT")), qPrintable(done->errorString));
        QVERIFY2(loop.longestGapMs() < 1500, qPrintable(QString::number(loop.longestGapMs())));
        QVERIFY(proxy.bytesSent > 0);
        // libcurl's own reading ended too: the proxy sees its connection closed.
        QTRY_COMPARE_WITH_TIMEOUT(int(proxy.closedByClient), 1, 5000);
    }

    // With every name lookup hanging (a getaddrinfo that sleeps, preloaded into a child of this
    // test): abort() returns at once, the deadline fires on time for an exchange and for a blocking
    // one, the loop keeps running, and the program ends at once with a lookup still pending.
    void hangingLookupHoldsNoBound()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELTO_SLOW_LOOKUP));
        environment.insert(QStringLiteral("VELTO_SLOW_LOOKUP_SECONDS"), QString::number(kLookupSeconds));
        FloodServer loopback(kOkAnswer);
        environment.insert(QStringLiteral("VELTO_LOOPBACK_URL"), loopback.baseUrl());
        QHash<QString, qint64> said;
        QElapsedTimer sinceQuitting;
        QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] {
            while (child.canReadLine()) {
                const QStringList words = QString::fromUtf8(child.readLine()).simplified().split(' ');
                said.insert(words.value(0), words.value(1).toLongLong());
                if (words.value(0) == QLatin1String("quitting"))
                    sinceQuitting.start();
            }
        });
        QCOMPARE(runChild(child, "--lookup-child", environment), 0);
        const auto kill = killedAtEnd(child);
        QTRY_VERIFY_WITH_TIMEOUT(said.contains(QStringLiteral("quitting")), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 5000);
        const qint64 exitMs = sinceQuitting.elapsed();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(!said.contains(QStringLiteral("aborted_exchange_answered")));
        QVERIFY2(said.value(QStringLiteral("abort_ms"), -1) >= 0 && said.value(QStringLiteral("abort_ms")) < 500,
            qPrintable(QString::number(said.value(QStringLiteral("abort_ms"), -1))));
        // Taking the aborted transfer out waited for no lookup (libcurl's resolver would join it).
        const qint64 loopbackMs = said.value(QStringLiteral("loopback_ms"), -1);
        QVERIFY2(loopbackMs >= 0 && loopbackMs < 1000, qPrintable(QString::number(loopbackMs)));
        const qint64 deadline = said.value(QStringLiteral("deadline_ms"));
        QVERIFY2(deadline >= 1000 && deadline < 2500, qPrintable(QString::number(deadline)));
        QCOMPARE(said.value(QStringLiteral("deadline_limit_passed")), 1);
        const qint64 blocking = said.value(QStringLiteral("blocking_ms"));
        QVERIFY2(blocking >= 1000 && blocking < 2500, qPrintable(QString::number(blocking)));
        QCOMPARE(said.value(QStringLiteral("blocking_limit_passed")), 1);
        QVERIFY2(said.value(QStringLiteral("longest_gap_ms")) < 1000,
            qPrintable(QString::number(said.value(QStringLiteral("longest_gap_ms")))));
        QVERIFY2(exitMs < 2000, qPrintable(QString::number(exitMs)));
    }

    // SSLKEYLOGFILE naming a FIFO or a link: the module starts at once, and libcurl gets no such
    // file to write the TLS secrets to (a FIFO's open would hold the start until a reader came).
    void keyLogNeverHoldsTheStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
        QTest::newRow("a link to a FIFO") << QStringLiteral("link");
    }
    void keyLogNeverHoldsTheStart()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("keys.fifo"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString named = dir.filePath(QStringLiteral("keys"));
        QVERIFY(kind == QLatin1String("fifo") ? QFile::rename(fifo, named) : QFile::link(fifo, named));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SSLKEYLOGFILE"), named);
        QProcess child;
        QCOMPARE(runChild(child, "--key-log-child", environment), 0);
        const auto kill = killedAtEnd(child);
        QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 10000);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(child.readAllStandardOutput().contains("started 1"));
    }

    // Hostile answers from one server (heads that repeat a name thousands of times, a proxy's
    // CONNECT answer without end) hold the one network thread no longer than a moment: a healthy
    // server asked again and again meanwhile always answers soon.
    void hostileAnswersHoldNoOtherExchange_data() { hostileAnswerRows(); }
    void hostileAnswersHoldNoOtherExchange()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, maxBytes);
        const Hostile hostile(answer);
        hostile.setProxy();
        const auto unset = qScopeGuard([] { qunsetenv("https_proxy"); });
        FloodServer healthy(kOkAnswer);
        NetworkBackend* network = Network::backend();
        QObject context;
        NetworkBackend::Request request;
        request.url = hostile.url();
        request.maxBytes = maxBytes;
        QList<NetworkBackend::Response> ended;
        for (int i = 0; i < 6; ++i)
            network->start(
                request, &context, [&ended](const NetworkBackend::Response& response) { ended.append(response); });

        // The healthy server, asked once more each time it has answered, while the others run.
        NetworkBackend::Request poll;
        poll.url = QUrl(healthy.baseUrl());
        qint64 longestMs = 0;
        int answered = 0;
        bool asking = false;
        bool allComplete = true;
        QElapsedTimer clock;
        std::function<void()> ask = [&] {
            asking = true;
            clock.start();
            network->start(poll, &context, [&](const NetworkBackend::Response& response) {
                asking = false;
                allComplete = allComplete && response.complete;
                longestMs = qMax(longestMs, clock.elapsed());
                ++answered;
                if (ended.size() < 6)
                    ask();
            });
        };
        ask();
        QTRY_VERIFY_WITH_TIMEOUT(ended.size() == 6, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!asking, 10000);
        QVERIFY(allComplete);
        // 10 to 250 ms here under load 13; a held thread took 3.5 s and more.
        QVERIFY2(longestMs < 1500, qPrintable(QStringLiteral("%1 ms, %2 polls").arg(longestMs).arg(answered)));
        // The heads are within their bound; the proxy's answer is not.
        for (const NetworkBackend::Response& response : std::as_const(ended))
            QVERIFY2(hostile.viaProxy ? response.errorString.contains(QLatin1String("CONNECT")) : !response.limitPassed,
                qPrintable(response.errorString));
    }

    // The program ends while the network thread is busy with hostile answers: it ends normally,
    // every time (20 runs), with no code of the module run on what the end of the process frees.
    void exitWhileBusy_data() { hostileAnswerRows(); }
    void exitWhileBusy()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, maxBytes);
        const Hostile hostile(answer);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELTO_BUSY_URL"), hostile.url().toString());
        environment.insert(QStringLiteral("VELTO_BUSY_MAX_BYTES"), QString::number(maxBytes));
        hostile.setProxy(&environment);
        QStringList ends;
        for (int run = 0; run < 20; ++run) {
            QProcess child;
            QCOMPARE(runChild(child, "--busy-exit-child", environment), 0);
            const auto kill = killedAtEnd(child);
            QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 20000);
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                ends.append(QStringLiteral("run %1: %2 %3")
                                .arg(run)
                                .arg(child.exitStatus() == QProcess::NormalExit ? "status" : "signal")
                                .arg(child.exitStatus() == QProcess::NormalExit ? child.exitCode() : child.error()));
        }
        QVERIFY2(ends.isEmpty(), qPrintable(ends.join(QStringLiteral("; "))));
    }

    // A null context is no context: the handler runs once, with the answer.
    void startWithoutContextAnswers()
    {
        FloodServer server(kOkAnswer);
        NetworkBackend::Request request;
        request.url = QUrl(server.baseUrl());
        QList<NetworkBackend::Response> answers;
        Network::backend()->start(
            request, nullptr, [&answers](const NetworkBackend::Response& response) { answers.append(response); });
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
        QVERIFY(answers.first().complete);
        QCOMPARE(answers.first().body, QByteArray("ok"));
    }

    // A thread without a Qt event loop could never be answered: start() says so and fails at once.
    void startWithoutAnEventLoopFails()
    {
        std::optional<NetworkBackend::Response> done;
        quint64 id = 1;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("without a Qt event loop")));
        std::thread([&] {
            id = Network::backend()->start(
                hanging(60000), nullptr, [&done](const NetworkBackend::Response& response) { done = response; });
        }).join();
        QVERIFY(done.has_value());
        QVERIFY(!done->complete);
        QVERIFY(!done->errorString.isEmpty());
        QCOMPARE(id, quint64(0));
    }

private:
    std::unique_ptr<TestHome> home;
};

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--lookup-child") == 0)
        return lookupChild(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--key-log-child") == 0)
        return keyLogChild(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--busy-exit-child") == 0)
        return busyExitChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestNetworkThread test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_networkthread.moc"
