// bench/run mapkit: the transit search between the two farthest stations of the demo city, and the
// map view's repaint with a 2000-point polyline and 150 markers, offscreen. Medians over repeated runs.
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapPolyline.h"
#include "platform/mapkit/MapPolylineView.h"
#include "platform/mapkit/MapRouteSearch.h"
#include "platform/mapkit/MapView.h"
#include "screens/bus/RouteAnnotation.h"
#include "screens/bus/RouteAnnotationViews.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Sorts a copy and takes the element at index size/2, the upper middle for even counts; with the
// 41 or 51 runs used below that is index 20 or 25, the exact middle.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Hands the map its marker and overlay views from RouteAnnotationViews; a map without this
// delegate, like bare below, has no views to draw for them.
class MarkerTable : public MapViewDelegate {
public:
    MapAnnotationViewPtr viewForAnnotation(MapView* map, const MapPointAnnotationPtr& annotation) override
    {
        return RouteAnnotationViews::getRouteAnnotationView(map, annotation);
    }
    MapOverlayViewPtr viewForOverlay(MapView* map, const MapOverlayPtr& overlay) override
    {
        return RouteAnnotationViews::viewForOverlay(map, overlay);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto city = MapCityData::shared();
    if (!city) {
        std::fprintf(stderr, "no demo city\n");
        return 1;
    }

    // The two stations farthest apart.
    int a = 0, b = 0;
    double farthest = 0;
    // Measures each unordered pair once; the strict comparison keeps the first pair found when
    // distances tie, and with fewer than two stations a and b both stay 0.
    for (int i = 0; i < city->stations.size(); ++i)
        for (int j = i + 1; j < city->stations.size(); ++j) {
            const double meters = MapGeometry::metersBetween(city->stations[i].pt, city->stations[j].pt);
            if (meters > farthest) {
                farthest = meters;
                a = i;
                b = j;
            }
        }
    const auto& from = city->stations[a];
    const auto& to = city->stations[b];
    const MapRouteSearch::TransitOption option { city->city, { from.pt, from.name, city->city },
        { to.pt, to.name, city->city } };

    MapTransitRouteResult result;
    QElapsedTimer clock;
    clock.start();
    MapRouteSearch::find(city, option, result); // first search builds the planner's tables
    const double firstMs = clock.nsecsElapsed() / 1e6;
    std::vector<double> searches;
    // The first search is timed apart above; these 51 later runs feed the median printed as
    // transit_search_ms at the end.
    for (int run = 0; run < 51; ++run) {
        clock.restart();
        MapRouteSearch::find(city, option, result);
        searches.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::fprintf(stderr, "farthest stations: %s -> %s, %.0f m apart, %d plans\n", qPrintable(from.name),
        qPrintable(to.name), farthest, int(result.routes.size()));
    // These plans come from the last of the 51 searches, all asked with the same option.
    for (const auto& route : std::as_const(result.routes)) {
        QStringList rides;
        for (const auto& step : route->steps)
            if (step->vehicleInfo)
                rides << step->vehicleInfo->title;
        std::fprintf(stderr, "  plan: %s, %d min, %d m\n", qPrintable(rides.join("→")),
            route->duration.totalSeconds() / 60, route->distance);
    }
    std::printf("transit_search_first_ms: %.2f ms\n", firstMs);

    // How many trips between two stations the planner can plan (it stops at one transfer).
    int pairs = 0, planned = 0;
    double farthestPlanned = 0;
    MapRouteSearch::TransitOption longest;
    // Pairs are ordered, so each pair of stations is tried in both directions; a nonzero result
    // from find counts as no plan and is left out of planned.
    for (const auto& start : city->stations)
        for (const auto& end : city->stations) {
            if (start.uid == end.uid)
                continue;
            ++pairs;
            MapTransitRouteResult trip;
            const MapRouteSearch::TransitOption tripOption { city->city, { start.pt, start.name, city->city },
                { end.pt, end.name, city->city } };
            if (MapRouteSearch::find(city, tripOption, trip) != 0)
                continue;
            ++planned;
            const double meters = MapGeometry::metersBetween(start.pt, end.pt);
            // Only a strictly greater distance replaces longest, so the first ordered pair met at
            // the top distance is the one timed below.
            if (meters > farthestPlanned) {
                farthestPlanned = meters;
                longest = tripOption;
            }
        }
    std::printf("transit_station_pairs_planned: %.1f %%\n", 100.0 * planned / pairs);
    std::vector<double> longestSearches;
    for (int run = 0; run < 51; ++run) {
        clock.restart();
        MapRouteSearch::find(city, longest, result);
        longestSearches.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::fprintf(stderr, "farthest stations with a plan: %s -> %s, %.0f m apart, %d plans\n",
        qPrintable(longest.from.name), qPrintable(longest.to.name), farthestPlanned, int(result.routes.size()));
    std::printf("transit_search_farthest_planned_ms: %.3f ms\n", median(longestSearches));

    // The map: a 2000-point polyline winding over the city and 150 markers.
    MapView map(QRect(0, 0, 320, 568));
    MarkerTable table;
    map.setDelegate(&table);
    map.setCenterCoordinate(city->center);
    map.setZoomLevel(14);
    std::vector<MapPoint> points;
    for (int i = 0; i < 2000; ++i) {
        // t runs from 0 to 1 over the points: latitude swings by 0.03 times sin(12t), shrinking to
        // nothing by the end, while longitude climbs evenly from center minus 0.04 to center plus
        // 0.04; both ends sit on the center's latitude.
        const double t = i / 1999.0;
        points.push_back(MapGeometry::mapPointForCoordinate(
            { city->center.latitude + 0.03 * std::sin(t * 12.0) * (1 - t), city->center.longitude - 0.04 + 0.08 * t }));
    }
    map.addOverlay(MapPolyline::polylineWithPoints(points.data(), qsizetype(points.size())));
    for (int i = 0; i < 150; ++i) {
        auto marker = std::make_shared<RouteAnnotation>();
        // Types cycle with i % 11, except that remainders 4 and 5 become Station (i = 15 has
        // remainder 4). Taking every 13th point reaches index 149 × 13 = 1937, spreading the
        // markers along the line.
        marker->setType(i % 11 == 4 || i % 11 == 5 ? RouteAnnotation::Station : i % 11);
        marker->coordinate = MapGeometry::coordinateForMapPoint(points[size_t(i) * 13]);
        marker->title = QStringLiteral("标记%1").arg(i);
        map.addAnnotation(marker);
    }
    map.setShowsUserLocation(true);
    MapUserLocation user;
    user.coordinate = city->center;
    user.horizontalAccuracy = 50;
    map.updateLocationData(user);

    QImage target(map.size(), QImage::Format_ARGB32_Premultiplied);
    // One untimed render first makes the views and draws the base; each timed run restarts the
    // timer, so only that run's render counts.
    auto repaint = [&target](MapView& view, int runs) {
        view.render(&target); // warm: views made, base drawn
        std::vector<double> times;
        QElapsedTimer timer;
        for (int run = 0; run < runs; ++run) {
            timer.start();
            view.render(&target);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        return median(times);
    };
    // The parts on their own: the cached base alone, then with the polyline.
    MapView bare(QRect(0, 0, 320, 568));
    bare.setCenterCoordinate(city->center);
    bare.setZoomLevel(14);
    std::printf("map_repaint_base_ms: %.2f ms\n", repaint(bare, 41));
    MapView withLine(QRect(0, 0, 320, 568));
    withLine.setDelegate(&table);
    withLine.setCenterCoordinate(city->center);
    withLine.setZoomLevel(14);
    withLine.addOverlay(map.overlays().first());
    std::printf("map_repaint_polyline_only_ms: %.2f ms\n", repaint(withLine, 41));

    const double fullRepaint = repaint(map, 41);
    std::vector<double> moved;
    // The center alternates between the city's center and 0.0002 degrees north of it, so every
    // timed render follows a move; none of these runs is preceded by a warm render.
    for (int run = 0; run < 41; ++run) {
        map.setCenterCoordinate({ city->center.latitude + 0.0002 * (run % 2), city->center.longitude });
        clock.restart();
        map.render(&target);
        moved.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("map_repaint_panned_ms: %.2f ms\n", median(moved));
    // fullRepaint was measured before the panning changed the center, so it reflects the map at
    // the city's center.
    std::printf("map_repaint_ms: %.2f ms\n", fullRepaint);
    std::printf("transit_search_ms: %.3f ms\n", median(searches));
    return 0;
}
