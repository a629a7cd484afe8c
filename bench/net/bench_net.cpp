// One real-time poll cycle (request on loopback, parse, delegate call) against velto-devserver, side
// by side with a bare QNetworkAccessManager GET of the same address, and the parse of each answer
// kind alone. Medians over runs in one process, interleaved one by one and in blocks of each alone.
#include "DemoCity.h"
#include "DevServer.h"
#include "FloodServer.h"
#include "PeakMemory.h"
#include "ProcessCpu.h"

#include "config/AppConfig.h"
#include "data/RealbusTrackProvider.h"
#include "data/ResultParse.h"
#include "net/Provider.h"
#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

class Cycle : public RealbusTrackDelegate {
public:
    void onRealBusTrackResult(const RealbusResult& result) override
    {
        buses = int(result.buss.size());
        loop.quit();
    }
    QEventLoop loop;
    int buses = 0;
};

QByteArray fetch(QNetworkAccessManager& manager, const QString& url)
{
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

double parseMicros(const std::function<void()>& parse)
{
    std::vector<double> batches;
    for (int batch = 0; batch < 15; ++batch) {
        constexpr int rounds = 400;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rounds; ++i)
            parse();
        batches.push_back(double(clock.nsecsElapsed()) / 1000.0 / rounds);
    }
    return median(batches);
}

class Capped : public ProviderDelegate {
public:
    void onProviderResponse(const NetRequestPtr&, qint64 responseCode, const std::any&) override
    {
        code = responseCode;
        loop.quit();
    }
    QEventLoop loop;
    qint64 code = -1;
};

// A capped answer of unknown length from a server that sends as fast as it can: the process's CPU
// (the server's own threads left out) in the two seconds after the cap ended the request, and
// whether the server saw its connection closed.
std::pair<double, int> cappedFloodCpu()
{
    FloodServer flood;
    Capped capped;
    Provider provider;
    provider.setProviderDelegate(&capped);
    provider.setLimits(256 * 1024, 60000);
    auto task = std::make_shared<NetRequestObj>();
    task->url = flood.baseUrl() + QStringLiteral("bus/summary");
    provider.getDataFromNet(task, false);
    if (capped.code < 0)
        capped.loop.exec();
    const double processBefore = processCpuSeconds();
    const double serverBefore = flood.cpuSeconds();
    QEventLoop wait;
    QTimer::singleShot(2000, &wait, &QEventLoop::quit);
    wait.exec();
    const double used = (processCpuSeconds() - processBefore) - (flood.cpuSeconds() - serverBefore);
    return { used / 2.0 * 100.0, int(flood.closedByClient) };
}

// A proxy on 127.0.0.1 that answers every request "ok", keeping its connections.
class OkProxy : public QObject {
public:
    OkProxy()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto head = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, head] {
                    head->append(socket->readAll());
                    for (qsizetype end; (end = head->indexOf("\r\n\r\n")) >= 0; head->remove(0, end + 4))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QTcpServer server;
};

// Exchanges with ever new host names through an http proxy (a redirect chain through new names
// asks the same): what the process's resident size grows by over them, which the module's proxy
// look-ups per origin must not.
double proxyLookupGrowthMb(int origins)
{
    OkProxy proxy;
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.server.serverPort()).toUtf8());
    NetworkBackend* network = Network::backend();
    QObject context;
    QEventLoop loop;
    int next = 0;
    int until = 0;
    int open = 0;
    // Six at a time, as many as the proxy takes at once.
    std::function<void()> more = [&] {
        for (; open < 6 && next < until; ++next, ++open) {
            NetworkBackend::Request request;
            request.url = QUrl(QStringLiteral("http://h%1.velto.test/bus/summary").arg(next));
            network->start(request, &context, [&](const NetworkBackend::Response&) {
                --open;
                if (open == 0 && next == until)
                    loop.quit();
                else
                    more();
            });
        }
    };
    const auto runTo = [&](int end) {
        until = end;
        more();
        loop.exec();
    };
    runTo(200); // the connection to the proxy and the module's first allocations
    const double before = residentMb();
    runTo(200 + origins);
    qunsetenv("http_proxy");
    return residentMb() - before;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The bus clock stands still at noon, so every answer carries the same buses.
    DevServer server(
        { QStringLiteral("--clock"), QStringLiteral("43200"), QStringLiteral("--speed"), QStringLiteral("0") });
    if (!server.isRunning()) {
        std::fprintf(stderr, "velto-devserver did not start\n");
        return 1;
    }
    const QString base = server.baseUrl();
    QTemporaryDir scratch;
    if (qEnvironmentVariableIsEmpty("VELTO_HOME"))
        qputenv("VELTO_HOME", (scratch.path() + QStringLiteral("/home")).toUtf8());
    AppConfig::reload();
    {
        QFile ini(AppConfig::dataRoot() + QStringLiteral("/velto.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[servers]\nbusDataBase=" + base.toUtf8() + "\n");
    }
    AppConfig::reload();

    // The first line of the demo city and its last station.
    const QJsonObject line = DemoCity::firstLine();
    const QString lineUid = line.value("uid").toString();
    const QString stationUid = line.value("stations").toArray().last().toString();

    Cycle cycle;
    RealbusTrackProvider poller;
    poller.setTrackInterval(3600 * 1000); // the benchmark asks each cycle itself
    poller.setDelegate(&cycle);
    poller.setBusUid(lineUid);
    poller.setStationUid(stationUid);
    const QString url = poller.getUrl();
    QNetworkAccessManager bare;

    const auto pollOnce = [&] {
        QElapsedTimer clock;
        clock.start();
        poller.stopTrackBusline();
        poller.startTrackBusline();
        cycle.loop.exec();
        return double(clock.nsecsElapsed()) / 1e6;
    };
    const auto bareOnce = [&] {
        QElapsedTimer clock;
        clock.start();
        QNetworkRequest request { QUrl(url) };
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        QNetworkReply* reply = bare.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body.isEmpty() ? -1.0 : double(clock.nsecsElapsed()) / 1e6;
    };

    for (int i = 0; i < 20; ++i) { // warm both connections
        pollOnce();
        bareOnce();
    }
    std::vector<double> polls;
    std::vector<double> gets;
    for (int i = 0; i < 300; ++i) {
        if (i % 2 == 0) {
            polls.push_back(pollOnce());
            gets.push_back(bareOnce());
        } else {
            gets.push_back(bareOnce());
            polls.push_back(pollOnce());
        }
    }
    const double pollMs = median(polls);
    const double getMs = median(gets);

    // The same two, each timed right after its own kind, in alternating blocks whose first cycle is
    // not counted. Interleaved one by one, each is also timed with what the other left running: a
    // thread still ending its work keeps a processor awake, which the next wake-up then finds
    // ready. In blocks, every hand-over between threads pays for waking a processor that went idle.
    std::vector<double> pollsAlone;
    std::vector<double> getsAlone;
    for (int block = 0; block < 60; ++block) {
        const bool poll = block % 2 == 0;
        for (int i = 0; i < 6; ++i) {
            const double ms = poll ? pollOnce() : bareOnce();
            if (i > 0)
                (poll ? pollsAlone : getsAlone).push_back(ms);
        }
    }

    const QByteArray realbusBody = fetch(bare, url);
    const QByteArray poisBody
        = fetch(bare, base + QStringLiteral("bus/station/nearby?_en=1&mc=123.476675,41.725297&range=1200"));
    const QByteArray stationBusBody
        = fetch(bare, base + QStringLiteral("bus/station/pass?_en=1&pageNum=1&sid=") + stationUid);
    const double realbusUs = parseMicros([&] { (void)ResultParse::parseBusTrack(realbusBody); });
    const double poisUs = parseMicros([&] { (void)ResultParse::parsePois(poisBody); });
    const double stationBusUs = parseMicros([&] { (void)ResultParse::parseStationBus(stationBusBody); });

    const auto [floodCpu, floodClosed] = cappedFloodCpu();
    constexpr int proxiedOrigins = 10000;
    const double proxyGrowthMb = proxyLookupGrowthMb(proxiedOrigins);

    std::printf("buses_per_answer: %d buses\n", cycle.buses);
    std::printf("poll_cycle_ms: %.3f ms\n", pollMs);
    std::printf("bare_get_ms: %.3f ms\n", getMs);
    std::printf("poll_cycle_alone_ms: %.3f ms\n", median(pollsAlone));
    std::printf("bare_get_alone_ms: %.3f ms\n", median(getsAlone));
    std::printf("parse_realbus_us: %.2f us\n", realbusUs);
    std::printf("parse_pois_us: %.2f us\n", poisUs);
    std::printf("parse_stationbus_us: %.2f us\n", stationBusUs);
    std::printf("capped_flood_cpu_percent: %.1f %%\n", floodCpu);
    std::printf("capped_flood_connection_closed: %d connections\n", floodClosed);
    std::printf("proxy_lookup_growth_mb: %.1f MB over %d origins\n", proxyGrowthMb, proxiedOrigins);
    std::printf("client_overhead_ratio: %.3f ratio\n", getMs > 0 ? pollMs / getMs : 0.0);

    return 0;
}
