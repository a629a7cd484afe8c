// bench_realtime: the real-time bus screen's redraw per answer, and the CPU it uses while it polls
// devserver.
//   redraw_median_ms, redraw_worst_ms: from an answer handed to the screen to its bus column built
//     and painted (texts on the serial queue, views on the main thread), over 1000 answers;
//   polling_cpu_percent: process CPU time over 60 s of polling with the screen visible, as a share
//     of one core (the simulated buses move, so every answer redraws).
#include "DevServer.h"
#include "ProcessCpu.h"

#include "config/AppConfig.h"
#include "platform/kit/DispatchQueue.h"
#include "platform/kit/UnclippedView.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapBusLineSearch.h"
#include "platform/mapkit/MapCityData.h"
#include "screens/bus/RealBusViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void print(const char* name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    DevServer server;
    const QString base = server.isRunning() ? server.baseUrl() : QString();
    if (!base.isEmpty()) {
        QFile ini(AppConfig::dataRoot() + QStringLiteral("/velto.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(("[servers]\nbusDataBase=" + base + "\n").toUtf8());
        ini.close();
        AppConfig::reload();
    }

    // The city's first line, as the map kit gives it, at its middle station.
    const auto city = MapCityData::shared();
    auto line = std::make_shared<MapBusLineResult>();
    MapBusLineSearch::find(city.get(), { city->city, city->lines.first().uid }, *line);
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = line;
    filter->mKey = line->busStations.at(line->busStations.size() / 2).title;

    RealBusViewController screen;
    screen.setFilter(filter, 1);
    screen.resize(320, 504);
    screen.show();
    screen.loadViewIfNeeded();
    QCoreApplication::processEvents();

    // Redraw: 1000 answers of three buses each, at moving positions.
    std::vector<double> times;
    times.reserve(1000);
    QElapsedTimer timer;
    UnclippedView* column = screen.getRealBusContainerView();
    for (int i = 0; i < 1000; ++i) {
        RealbusResult result;
        result.uid = line->uid;
        for (int b = 0; b < 3; ++b) {
            BusInfo bus;
            bus.distance = 300 + (i * 7 + b * 900) % 4000;
            bus.cost = bus.distance / 333;
            bus.scale = 0.1 + 0.25 * b + (i % 10) / 100.0;
            result.buss << bus;
        }
        timer.start();
        screen.onRealBusTrackResult(result);
        screen.getQueue()->sync();
        QCoreApplication::sendPostedEvents(&screen);
        column->repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());

    // Polling: the screen asks devserver every 5 seconds for 60 seconds.
    double cpuPercent = -1;
    if (!base.isEmpty()) {
        screen.viewDidAppear(false);
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(60000, &app, &QCoreApplication::quit);
        app.exec();
        cpuPercent = 100.0 * (processCpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9);
        screen.viewWillDisappear(false);
    }

    print("redraw_median_ms", times[times.size() / 2], "ms");
    if (cpuPercent >= 0)
        print("polling_cpu_percent", cpuPercent, "%");
    print("redraw_worst_ms", times.back(), "ms");
    return 0;
}
