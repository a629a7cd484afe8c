// Start-up time and memory of velto against a bare Qt Widgets program, side by side in one run:
// from process start to the first painted main view (velto with VELTO_EXIT_AFTER_FIRST_PAINT, as a
// second launch so the main view comes at once), medians over repeated, interleaved runs.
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

Run runOnce(const QString& program)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELTO_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProgram(program);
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
    // Warm the page cache for both, then interleave the measured runs.
    runOnce(velto);
    runOnce(bare);
    const int rounds = 15;
    std::vector<double> veltoMs, bareMs, veltoRss, bareRss;
    for (int round = 0; round < rounds; ++round) {
        const Run a = runOnce(velto);
        const Run b = runOnce(bare);
        if (!a.ok || !b.ok) {
            std::fprintf(stderr, "a run did not report its first paint\n");
            return 1;
        }
        veltoMs.push_back(a.ms);
        bareMs.push_back(b.ms);
        veltoRss.push_back(a.rssMb);
        bareRss.push_back(b.rssMb);
    }
    const double startup = median(veltoMs);
    const double baseline = median(bareMs);
    std::printf("startup_ms: %.1f ms\n", startup);
    std::printf("bare_qt_startup_ms: %.1f ms\n", baseline);
    std::printf("startup_rss_mb: %.1f MB\n", median(veltoRss));
    std::printf("bare_qt_rss_mb: %.1f MB\n", median(bareRss));
    std::printf("startup_ratio: %.2f x\n", baseline > 0 ? startup / baseline : 0.0);
    return 0;
}
