// bench/run routes: the transit planner on the demo city and on the demo city tiled 3 x 3 and 6 x 6
// (devserver/tools/make_tiled_city.py, run with python3), then the transit plan list and the plan detail
// on the demo city's farthest planned pair of stations, through the root container as the application
// opens them, offscreen.
//   transit_search_first_ms_Nx: the first search of a city (building the planner's tables with it)
//     between its north-western and south-eastern corner stations, through MapRouteSearch::find;
//   transit_search_ms_Nx: the median of 50 searches after it;
//   transit_planner_mb_Nx: the memory the planner takes (its tables and a search's): the peak resident
//     memory over those searches less the resident memory before, the city already read.
// Medians over 200 runs:
//   plan_list_ms: from the planner's answer arriving (the list screen pushed with the result) to the
//     list painted, its plans titled;
//   plan_detail_ms: from a plan tapped in the list to the detail painted;
//   route_history_write_ms: the route history's store (a user-defaults sync to disk), which the list
//     runs on the next turn of the event loop after its first paint.
// Each run gets a fresh copy of the planner's answer, since the list titles the plans in place.
#include "PeakMemory.h"
#include "RootHarness.h"

#include "app/ViewController.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/Reachability.h"
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapRouteSearch.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "screens/bus/TransitDetailViewController.h"
#include "screens/bus/TransitListViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

MapRouteNodePtr copyNode(const MapRouteNodePtr& node)
{
    return node ? std::make_shared<MapRouteNode>(*node) : nullptr;
}

// A deep copy: new route, step, node and vehicle objects.
std::shared_ptr<MapTransitRouteResult> copyOf(const MapTransitRouteResult& result)
{
    auto copy = std::make_shared<MapTransitRouteResult>();
    for (const MapTransitRouteLinePtr& route : result.routes) {
        auto line = std::make_shared<MapTransitRouteLine>(*route);
        line->starting = copyNode(route->starting);
        line->terminal = copyNode(route->terminal);
        line->steps.clear();
        for (const MapTransitStepPtr& step : route->steps) {
            auto made = std::make_shared<MapTransitStep>(*step);
            made->entrance = copyNode(step->entrance);
            made->exit = copyNode(step->exit);
            if (step->vehicleInfo)
                made->vehicleInfo = std::make_shared<MapVehicleInfo>(*step->vehicleInfo);
            line->steps.append(made);
        }
        copy->routes.append(line);
    }
    return copy;
}

std::shared_ptr<const MapCityData> tiledCity(int tiles)
{
    if (tiles == 1)
        return MapCityData::shared();
    QProcess generator;
    generator.start(QStringLiteral("python3"),
        { QStringLiteral("devserver/tools/make_tiled_city.py"), QString::number(tiles), QStringLiteral("--compact") });
    if (!generator.waitForFinished(300000) || generator.exitCode() != 0) {
        std::fprintf(stderr, "make_tiled_city.py %d failed: %s\n", tiles, generator.readAllStandardError().constData());
        return nullptr;
    }
    QString error;
    auto city = MapCityData::fromJson(generator.readAllStandardOutput(), &error);
    if (!city)
        std::fprintf(stderr, "tiled city %d: %s\n", tiles, qPrintable(error));
    return city;
}

bool transitFigures(int tiles)
{
    const auto city = tiledCity(tiles);
    if (!city)
        return false;
    int from = 0, to = 0;
    for (int s = 0; s < city->stations.size(); ++s) {
        const MapCoordinate& pt = city->stations[s].pt;
        const MapCoordinate& northWest = city->stations[from].pt;
        const MapCoordinate& southEast = city->stations[to].pt;
        if (pt.latitude - pt.longitude > northWest.latitude - northWest.longitude)
            from = s;
        if (pt.longitude - pt.latitude > southEast.longitude - southEast.latitude)
            to = s;
    }
    const auto& start = city->stations[from];
    const auto& end = city->stations[to];
    const MapRouteSearch::TransitOption option { city->city, { start.pt, start.name, city->city },
        { end.pt, end.name, city->city } };

    malloc_trim(0); // what reading the city freed goes back to the system, not to the planner unseen
    const double before = residentMb();
    resetPeakMemory();
    QElapsedTimer clock;
    clock.start();
    MapTransitRouteResult result;
    MapRouteSearch::find(city, option, result);
    const double firstMs = clock.nsecsElapsed() / 1e6;
    std::vector<double> times;
    for (int run = 0; run < 50; ++run) {
        clock.restart();
        MapRouteSearch::find(city, option, result);
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    const double plannerMb = peakRssMb() - before;
    std::fprintf(stderr, "%d x %d tiles: %d stations, %d lines; %s -> %s: %d plans\n", tiles, tiles,
        int(city->stations.size()), int(city->lines.size()), qPrintable(start.name), qPrintable(end.name),
        int(result.routes.size()));
    const int size = tiles * tiles;
    std::printf("transit_search_first_ms_%dx: %.3f ms\n", size, firstMs);
    std::printf("transit_search_ms_%dx: %.3f ms\n", size, median(times));
    std::printf("transit_planner_mb_%dx: %.1f MB\n", size, plannerMb);
    return true;
}

void finish(RootHarness& app)
{
    if (auto* nav = qobject_cast<NavigationController*>(app.root()->mainViewController()))
        nav->finishTransition();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    FixedReachability online(1);
    Reachability::setShared(&online);
    const auto city = MapCityData::shared();
    if (!city) {
        std::fprintf(stderr, "no demo city\n");
        return 1;
    }
    for (const int tiles : { 1, 3, 6 })
        if (!transitFigures(tiles))
            return 1;

    // The farthest pair of stations that the planner plans.
    struct Pair {
        double metres;
        int from;
        int to;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < city->stations.size(); ++i)
        for (int j = 0; j < city->stations.size(); ++j)
            if (i != j)
                pairs.push_back({ MapGeometry::metersBetween(city->stations[i].pt, city->stations[j].pt), i, j });
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.metres > b.metres; });
    MapTransitRouteResult answer;
    MapPoiInfo start, end;
    for (const Pair& pair : pairs) {
        const auto& from = city->stations[pair.from];
        const auto& to = city->stations[pair.to];
        answer = MapTransitRouteResult();
        if (MapRouteSearch::find(
                city, { city->city, { from.pt, from.name, city->city }, { to.pt, to.name, city->city } }, answer)
                == 0
            && !answer.routes.isEmpty()) {
            start.name = from.name;
            start.uid = from.uid;
            start.pt = from.pt;
            end.name = to.name;
            end.uid = to.uid;
            end.pt = to.pt;
            std::fprintf(stderr, "farthest planned pair: %s -> %s, %.0f m apart, %d plans\n", qPrintable(from.name),
                qPrintable(to.name), pair.metres, int(answer.routes.size()));
            break;
        }
    }
    if (answer.routes.isEmpty()) {
        std::fprintf(stderr, "no planned pair\n");
        return 1;
    }

    RootHarness app;
    KitWindow* window = app.window();
    const int runs = 200;
    std::vector<double> listTimes, detailTimes;
    QElapsedTimer clock;
    for (int run = 0; run < runs + 5; ++run) {
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = copyOf(answer);
        filter->mObjs = QList<MapPoiInfo> { start, end };
        filter->mFlag = 4;

        clock.start();
        app.root()->showPage(app.top(), new TransitListViewController, filter);
        finish(app);
        window->repaint();
        const double listMs = clock.nsecsElapsed() / 1e6;

        auto* list = qobject_cast<TransitListViewController*>(app.top());
        clock.restart();
        list->didSelectRowAtIndexPath(list->getTableView(), { 1, 0 });
        finish(app);
        window->repaint();
        const double detailMs = clock.nsecsElapsed() / 1e6;
        if (!qobject_cast<TransitDetailViewController*>(app.top())) {
            std::fprintf(stderr, "the detail did not open\n");
            return 1;
        }
        if (run >= 5) { // the first runs warm the caches
            listTimes.push_back(listMs);
            detailTimes.push_back(detailMs);
        }
        app.root()->goBack();
        app.settle();
        app.root()->goBack();
        app.settle();
    }
    // The route history the list writes on the next turn of the event loop, after its first paint.
    std::vector<double> historyTimes;
    PoiInfo entry;
    entry.name = start.name + QStringLiteral("@") + end.name;
    entry.uid = start.uid + QStringLiteral("@") + end.uid;
    for (int run = 0; run < 50; ++run) {
        clock.restart();
        TransitListViewController::storeHistory(entry);
        historyTimes.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("route_history_write_ms: %.3f ms\n", median(historyTimes));
    std::printf("plan_detail_ms: %.3f ms\n", median(detailTimes));
    std::printf("plan_list_ms: %.3f ms\n", median(listTimes));
    Reachability::setShared(nullptr);
    return 0;
}
