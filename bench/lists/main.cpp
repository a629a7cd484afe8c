// bench_lists: two screens fed a 2 MiB answer (just under the network layer's cap) from a server on
// 127.0.0.1, opened through the root container as the application opens them.
//   bulletins_open_ms: from opening the bulletin list to its 12,000 rows shown and painted;
//   bulletins_main_cpu_ms: the main thread's CPU time over that opening;
//   bulletins_peak_rss_mb: the process's peak resident memory once the list is shown;
//   bulletins_back_ms: from "back" on the list to the home screen on top, the list gone;
//   realtime_open_ms: from opening the real-time screen to the first answer's 14,580 buses drawn;
//   realtime_poll_main_ms: the main thread's CPU time per poll, from the server's receiving the
//     question to the answer's first buses drawn (reading, parsing, drawing), over three polls;
//   realtime_interval_main_ms: the same over the whole 5 seconds from one question to the next
//     (what also counts views still being made after the first ones show);
//   realtime_back_ms: from "back" on the real-time screen to the home screen on top.
#include "LoopbackHttpServer.h"
#include "PeakMemory.h"
#include "RootHarness.h"

#include "app/BaseViewController.h"
#include "app/ViewController.h"
#include "platform/kit/DispatchQueue.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/TableView.h"
#include "platform/kit/UnclippedView.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapBusLineSearch.h"
#include "platform/mapkit/MapCityData.h"
#include "screens/account/BulletinViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "util/Tools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QThread>

#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>

#include <pthread.h>

namespace {

constexpr int answerBytes = 2 * 1024 * 1024 - 4096;
constexpr int bulletinCount = 12000;
constexpr int busCount = 14580;
// Long enough for the lists as they were built before (every row a set of views).
constexpr int patienceMs = 600000;
// The real-time screen's polls measured after its first answer.
constexpr int polls = 3;
// Answers differ in their first bus only; questions after the last get the last answer again.
constexpr int busAnswers = polls + 2;

// The first bus's distance in the answer numbered generation: under the others' 100 metres.
int firstBusMetres(int generation)
{
    return 10 + generation;
}

void print(const char* name, double value, const char* unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The main thread's CPU clock, readable from the server's thread too.
clockid_t mainThreadClock;

double mainThreadCpuMs()
{
    timespec now {};
    clock_gettime(mainThreadClock, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A list answer of count rows of row(i, padding), each row padded so that the answer is about
// answerBytes long.
QByteArray listAnswer(const QByteArray& head, const QByteArray& tail, int count,
    const std::function<QByteArray(int, const QByteArray&)>& row)
{
    qsizetype bare = head.size() + tail.size();
    for (int i = 0; i < count; ++i)
        bare += row(i, QByteArray()).size() + 1;
    const QByteArray padding(qMax<qsizetype>(0, (answerBytes - bare) / count), 'x');
    QByteArray body = head;
    for (int i = 0; i < count; ++i)
        body += (i > 0 ? "," : "") + row(i, padding);
    return body + tail;
}

QByteArray bulletinAnswer()
{
    return listAnswer(R"({"status":200,"timeStamp":1700000000000,"rows":[)", "]}", bulletinCount,
        [](int i, const QByteArray& padding) {
            return QStringLiteral(R"({"id":"%1","title":"公告%1：线路调整","url":"http://127.0.0.1:9/%1",)"
                                  R"("summary":"临时绕行%3","pubTime":%2,"image":""})")
                .arg(i)
                .arg(1700000000000LL - i * 60000LL)
                .arg(QString::fromLatin1(padding))
                .toUtf8();
        });
}

// The bus answer to the question numbered generation: its first bus stands generation metres
// further than in the answer before, so that the column tells which answer it shows.
QByteArray busAnswer(const QString& lineUid, int generation)
{
    return listAnswer(QStringLiteral(R"({"status":200,"lines":[{"uid":"%1","rid":"r","list":[)").arg(lineUid).toUtf8(),
        "]}]}", busCount, [generation](int i, const QByteArray& padding) {
            return QStringLiteral(
                R"({"busId":"B%1%5","cost":%2,"distance":%3,"scale":0.%4,"lonlat":[123.4,41.8],"num":%2})")
                .arg(i)
                .arg(i % 60)
                .arg(i == 0 ? firstBusMetres(generation) : 100 + i % 9000)
                .arg(i % 10)
                .arg(QString::fromLatin1(padding))
                .toUtf8();
        });
}

// Whether the column shows the answer numbered generation: the first bus's label gives its
// distance, which no other answer and no other bus has.
bool showsAnswer(RealBusViewController* screen, int generation)
{
    const QString first = QStringLiteral("距") + Tools::formatKmStr(firstBusMetres(generation)) + QLatin1Char('\n');
    for (const QWidget* view : screen->getRealBusContainerView()->subviews())
        if (const auto* label = qobject_cast<const QLabel*>(view); label && label->text().startsWith(first))
            return true;
    return false;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs = patienceMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// "Back" on the screen on top, until the screen below is on top, painted, and the old one deleted.
double timeBack(RootHarness& harness, BaseViewController* below)
{
    QElapsedTimer timer;
    timer.start();
    harness.root()->goBack();
    harness.settle();
    waitFor([&] { return harness.top() == below; });
    harness.window()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FixedReachability online(1);
    Reachability::setShared(&online);

    const auto city = MapCityData::shared();
    auto line = std::make_shared<MapBusLineResult>();
    MapBusLineSearch::find(city.get(), { city->city, city->lines.first().uid }, *line);

    const QByteArray bulletins = bulletinAnswer();
    std::array<QByteArray, busAnswers> buses;
    for (int generation = 0; generation < busAnswers; ++generation)
        buses[generation] = busAnswer(line->uid, generation);
    // The server answers on a thread of its own, so that its work is not counted as the screens'.
    pthread_getcpuclockid(pthread_self(), &mainThreadClock);
    // The questions for buses so far, and the main thread's CPU time when each came.
    std::atomic<int> busRequests = 0;
    std::array<std::atomic<double>, busAnswers> cpuAtBusRequest {};
    QThread serverThread;
    serverThread.start();
    QObject onServerThread;
    onServerThread.moveToThread(&serverThread);
    LoopbackHttpServer* server = nullptr;
    QMetaObject::invokeMethod(&onServerThread, [&] { server = new LoopbackHttpServer; }, Qt::BlockingQueuedConnection);
    server->setReplier([&](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply;
        if (request.target.startsWith("/bus/notice?")) {
            reply.body = bulletins;
        } else if (request.target.startsWith("/bus/station/query?")) {
            const int asked = qMin(int(busRequests), busAnswers - 1);
            cpuAtBusRequest[asked] = mainThreadCpuMs();
            reply.body = buses[asked];
            ++busRequests;
        } else {
            reply.status = 404;
        }
        return reply;
    });
    if (bulletins.size() > answerBytes || buses.back().size() > answerBytes)
        qFatal("an answer is over the cap");
    std::fprintf(stderr, "bulletins: %d in %lld bytes; buses: %d in %lld bytes\n", bulletinCount,
        static_cast<long long>(bulletins.size()), busCount, static_cast<long long>(buses.back().size()));

    RootHarness harness(RootHarness::SecondLaunch,
        ("[servers]\nbusDataBase=" + server->baseUrl() + "\nbusinessBase=http://127.0.0.1:9/\n").toUtf8());
    BaseViewController* home = harness.top();

    // The bulletin list.
    {
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = mainThreadCpuMs();
        auto* screen = new BulletinViewController;
        harness.root()->showPage(home, screen);
        harness.settle();
        if (!waitFor([&] { return screen->notices().has_value(); }))
            qFatal("the bulletin list never came");
        QCoreApplication::processEvents();
        harness.window()->repaint();
        const double openMs = timer.nsecsElapsed() / 1e6;
        const double cpuMs = mainThreadCpuMs() - cpuBefore;
        if (screen->tableView()->numberOfRowsInSection(1) != bulletinCount)
            qFatal("the list shows %d rows, not %d", screen->tableView()->numberOfRowsInSection(1), bulletinCount);
        print("bulletins_open_ms", openMs, "ms");
        print("bulletins_main_cpu_ms", cpuMs, "ms");
        print("bulletins_peak_rss_mb", peakRssMb(), "MB");
        print("bulletins_back_ms", timeBack(harness, home), "ms");
    }

    // The real-time screen: the line's middle station, polled every 5 seconds.
    {
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = line;
        filter->mKey = line->busStations.at(line->busStations.size() / 2).title;
        filter->mObjs = line->uid;
        QElapsedTimer timer;
        timer.start();
        auto* screen = new RealBusViewController;
        harness.root()->showPage(home, screen, filter);
        harness.settle();
        // The answer to question number generation drawn: the buses are made on the screen's queue
        // and added on the main loop.
        const auto drawn = [&](int generation) {
            return waitFor([&] {
                screen->getQueue()->sync();
                QCoreApplication::processEvents();
                return showsAnswer(screen, generation);
            });
        };
        if (!drawn(0))
            qFatal("the buses never came");
        harness.window()->repaint();
        print("realtime_open_ms", timer.nsecsElapsed() / 1e6, "ms");

        // Three polls: from the server's receiving the question to its answer drawn (read, parsed
        // and drawn), and over the whole interval from one question to the next. Each waits for
        // the answer to its own question, which may be drawn before the wait begins.
        double handlingMs = 0;
        double intervalMs = 0;
        for (int poll = 1; poll <= polls; ++poll) {
            if (!waitFor([&] { return busRequests > poll; }))
                qFatal("the screen does not poll");
            if (!drawn(poll))
                qFatal("the answer was not drawn");
            harness.window()->repaint();
            handlingMs += mainThreadCpuMs() - cpuAtBusRequest[poll];
            if (!waitFor([&] { return busRequests > poll + 1; }))
                qFatal("the screen stopped polling");
            intervalMs += cpuAtBusRequest[poll + 1] - cpuAtBusRequest[poll];
        }
        print("realtime_poll_main_ms", handlingMs / polls, "ms");
        print("realtime_interval_main_ms", intervalMs / polls, "ms");
        print("realtime_back_ms", timeBack(harness, home), "ms");
    }
    Reachability::setShared(nullptr);
    QMetaObject::invokeMethod(&onServerThread, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
