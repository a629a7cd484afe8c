// Start-up time and memory of velto against two floors, side by side in one run: a bare Qt Widgets
// window, and the same window painting one Chinese label (the font configuration and CJK shaping
// that any screen of the application needs). From process start to the first painted main view
// (velto with VELTO_EXIT_AFTER_FIRST_PAINT, as a second launch so the main view comes at once),
// medians over repeated runs of the three interleaved, so load hits them alike. The order of the
// three turns by one each round, so that each runs as often first, second and third.
#include "app/AppDelegate.h"
#include "config/AppConfig.h"
#include "platform/kit/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Run {
    double ms = 0;
    double rssMb = 0;
    bool ok = false;
};

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Run runOnce(const QString& program, const QStringList& arguments = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTO_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setArguments(arguments);
    const long long started = nowNs();
    process.start();
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    long long painted = 0;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("first_paint_ns: "))
            painted = line.mid(16).trimmed().toLongLong();
        else if (line.startsWith("peak_rss_kb: "))
            run.rssMb = line.mid(13).trimmed().toDouble() / 1024.0;
    }
    run.ok = painted > started;
    run.ms = (painted - started) / 1e6;
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A second launch: the guide pages were seen; the servers are an unused loopback port.
    {
        QFile ini(AppConfig::dataRoot() + QStringLiteral("/velto.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n");
    }
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("notFirstLaunch"));
    defaults.setObject(AppDelegate::guideVersion(), QStringLiteral("Version"));
    defaults.synchronize();

    const QString velto = QStringLiteral(VELTO_APP);
    const QString bare = QStringLiteral(VELTO_BASELINE);
    const QStringList cjk { QStringLiteral("--cjk") };
    // Warm the page cache for all three, then interleave the measured runs.
    runOnce(velto);
    runOnce(bare);
    runOnce(bare, cjk);
    const int rounds = 42;
    std::vector<double> veltoMs, bareMs, cjkMs, veltoRss, bareRss, cjkRss;
    for (int round = 0; round < rounds; ++round) {
        Run a, b, c;
        for (int turn = 0; turn < 3; ++turn) {
            switch ((round + turn) % 3) {
            case 0:
                a = runOnce(velto);
                break;
            case 1:
                b = runOnce(bare);
                break;
            default:
                c = runOnce(bare, cjk);
                break;
            }
        }
        if (!a.ok || !b.ok || !c.ok) {
            std::fprintf(stderr, "a run did not report its first paint\n");
            return 1;
        }
        veltoMs.push_back(a.ms);
        bareMs.push_back(b.ms);
        cjkMs.push_back(c.ms);
        veltoRss.push_back(a.rssMb);
        bareRss.push_back(b.rssMb);
        cjkRss.push_back(c.rssMb);
    }
    const double startup = median(veltoMs);
    const double baseline = median(bareMs);
    const double cjkBaseline = median(cjkMs);
    std::printf("startup_ms: %.1f ms\n", startup);
    std::printf("bare_qt_startup_ms: %.1f ms\n", baseline);
    std::printf("bare_cjk_startup_ms: %.1f ms\n", cjkBaseline);
    std::printf("startup_rss_mb: %.1f MB\n", median(veltoRss));
    std::printf("bare_qt_rss_mb: %.1f MB\n", median(bareRss));
    std::printf("bare_cjk_rss_mb: %.1f MB\n", median(cjkRss));
    std::printf("startup_ratio: %.2f x\n", baseline > 0 ? startup / baseline : 0.0);
    std::printf("startup_cjk_ratio: %.2f x\n", cjkBaseline > 0 ? startup / cjkBaseline : 0.0);
    return 0;
}
