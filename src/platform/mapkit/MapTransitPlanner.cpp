#include "platform/mapkit/MapTransitPlanner.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double unreachable = std::numeric_limits<double>::infinity();

int roundMeters(double meters)
{
    return int(std::lround(meters));
}

QList<MapPoint> mapPoints(const QVector<MapCoordinate>& coordinates)
{
    QList<MapPoint> points;
    points.reserve(coordinates.size());
    for (const MapCoordinate& coordinate : coordinates)
        points.append(MapGeometry::mapPointForCoordinate(coordinate));
    return points;
}

// A walk along the street grid: north-south first, then east-west.
QList<MapPoint> walkPoints(const MapCoordinate& from, const MapCoordinate& to)
{
    return mapPoints({ from, { to.latitude, from.longitude }, to });
}

MapRouteNodePtr node(const MapCoordinate& location, const QString& title, const QString& uid = QString())
{
    auto result = std::make_shared<MapRouteNode>();
    result->location = location;
    result->title = title;
    result->uid = uid;
    return result;
}

} // namespace

MapTransitPlanner::MapTransitPlanner(std::shared_ptr<const MapCityData> data)
    : city(std::move(data))
{
    if (!city)
        return;
    const int stationCount = int(city->stations.size());
    for (const MapCityData::Line& line : city->lines) {
        std::vector<int> positions(stationCount, -1);
        std::vector<double> clock(line.stations.size(), 0.0);
        const double speed = line.rail ? railSpeed : busSpeed;
        const double dwell = line.rail ? railDwell : busDwell;
        for (int k = 0; k < line.stations.size(); ++k) {
            if (positions[line.stations[k]] < 0)
                positions[line.stations[k]] = k;
            clock[k] = line.stationMeters[k] / speed + dwell * k;
        }
        positionOnLine.push_back(std::move(positions));
        lineClock.push_back(std::move(clock));
    }
    transferNeighbours.resize(stationCount);
    for (int a = 0; a < stationCount; ++a) {
        transferNeighbours[a].emplace_back(a, 0.0);
        for (int b = 0; b < stationCount; ++b) {
            if (a == b)
                continue;
            const double meters = MapGeometry::gridMetersBetween(city->stations[a].pt, city->stations[b].pt);
            if (meters <= maxTransferWalk)
                transferNeighbours[a].emplace_back(b, meters);
        }
    }
}

QString MapTransitPlanner::stopTitle(const QString& stationName)
{
    return stationName + QStringLiteral("站");
}

double MapTransitPlanner::rideSeconds(int line, int from, int to) const
{
    return lineClock[line][to] - lineClock[line][from];
}

double MapTransitPlanner::waitSeconds(int line) const
{
    return city->lines[line].rail ? railWait : busWait;
}

MapTransitRouteResult MapTransitPlanner::plan(const MapPlanNode& from, const MapPlanNode& to) const
{
    MapTransitRouteResult result;
    if (!city)
        return result;
    const double directMeters = MapGeometry::gridMetersBetween(from.pt, to.pt);
    if (directMeters < coincidentEnds)
        return result;

    // Walking time from the start to every stop and from every stop to the end.
    const int stationCount = int(city->stations.size());
    std::vector<double> access(stationCount, unreachable);
    std::vector<double> egress(stationCount, unreachable);
    for (int s = 0; s < stationCount; ++s) {
        const double toStop = MapGeometry::gridMetersBetween(from.pt, city->stations[s].pt);
        const double fromStop = MapGeometry::gridMetersBetween(city->stations[s].pt, to.pt);
        if (toStop <= maxAccessWalk)
            access[s] = toStop / walkSpeed;
        if (fromStop <= maxAccessWalk)
            egress[s] = fromStop / walkSpeed;
    }

    const int lineCount = int(city->lines.size());
    std::vector<Candidate> candidates;

    // Best arrival on each line at each of its stations as the first ride, with the ride that gives it.
    Round first;
    first.arrival.resize(lineCount);
    first.leg.resize(lineCount);
    first.previous.resize(lineCount);
    for (int l = 0; l < lineCount; ++l) {
        const QVector<int>& stops = city->lines[l].stations;
        first.arrival[l].assign(stops.size(), unreachable);
        first.leg[l].resize(stops.size());
        first.previous[l].assign(stops.size(), { -1, -1 });
        double bestStart = unreachable; // access + wait - clock at the best boarding so far
        int bestBoard = -1;
        for (int k = 0; k < stops.size(); ++k) {
            if (bestBoard >= 0) {
                first.arrival[l][k] = bestStart + lineClock[l][k];
                first.leg[l][k] = { l, bestBoard, k };
            }
            const double start = access[stops[k]] + waitSeconds(l) - lineClock[l][k];
            if (start < bestStart) {
                bestStart = start;
                bestBoard = k;
            }
        }
    }

    // Direct rides: the best boarding and alighting pair of each line.
    double bestDirect = unreachable;
    for (int l = 0; l < lineCount; ++l) {
        const QVector<int>& stops = city->lines[l].stations;
        Candidate best;
        best.seconds = unreachable;
        for (int k = 0; k < stops.size(); ++k) {
            const double total = first.arrival[l][k] + egress[stops[k]];
            if (total < best.seconds) {
                best.seconds = total;
                best.legs = { first.leg[l][k] };
            }
        }
        if (best.seconds < unreachable) {
            bestDirect = std::min(bestDirect, best.seconds);
            candidates.push_back(best);
        }
    }

    // One transfer: ride line a, walk (or stay) to a stop of line b, ride b. Best pair of legs for each
    // ordered pair of lines.
    for (int a = 0; a < lineCount; ++a) {
        for (int b = 0; b < lineCount; ++b) {
            if (a == b || city->lines[b].uid == city->lines[a].pairUid)
                continue;
            const QVector<int>& stopsB = city->lines[b].stations;
            Candidate best;
            best.seconds = unreachable;
            double bestStart = unreachable;
            Leg firstLeg;
            int boardB = -1;
            for (int m = 0; m < stopsB.size(); ++m) {
                // Alight from b here?
                if (boardB >= 0 && egress[stopsB[m]] < unreachable) {
                    const double total = bestStart + lineClock[b][m] + egress[stopsB[m]];
                    if (total < best.seconds) {
                        best.seconds = total;
                        best.legs = { firstLeg, { b, boardB, m } };
                    }
                }
                // Board b here after a ride on a that ended at this stop or a short walk away.
                for (const auto& [stop, meters] : transferNeighbours[stopsB[m]]) {
                    const int k = positionOnLine[a][stop];
                    if (k < 0 || first.arrival[a][k] == unreachable)
                        continue;
                    const double start = first.arrival[a][k] + meters / walkSpeed + waitSeconds(b) - lineClock[b][m];
                    if (start < bestStart) {
                        bestStart = start;
                        boardB = m;
                        firstLeg = first.leg[a][k];
                    }
                }
            }
            if (best.seconds < unreachable && best.seconds <= bestDirect + transferSlack)
                candidates.push_back(best);
        }
    }

    // Two transfers, only where nothing shorter serves: the best three rides ending on each line.
    if (candidates.empty()) {
        const Round second = nextRound(first);
        const Round third = nextRound(second);
        for (int c = 0; c < lineCount; ++c) {
            const QVector<int>& stops = city->lines[c].stations;
            Candidate best;
            best.seconds = unreachable;
            for (int m = 0; m < stops.size(); ++m) {
                const double total = third.arrival[c][m] + egress[stops[m]];
                if (total >= best.seconds)
                    continue;
                const auto [b, alightB] = third.previous[c][m];
                const auto [a, alightA] = second.previous[b][alightB];
                best.seconds = total;
                best.legs = { first.leg[a][alightA], second.leg[b][alightB], third.leg[c][m] };
            }
            if (best.seconds < unreachable)
                candidates.push_back(best);
        }
    }

    // A walk alone, when the ends are close; rides that are not faster than walking are dropped.
    const bool walkable = directMeters <= maxWalkOnly;
    const double walkSeconds = directMeters / walkSpeed;
    if (walkable)
        std::erase_if(candidates, [walkSeconds](const Candidate& c) { return c.seconds >= walkSeconds; });

    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& x, const Candidate& y) { return x.seconds < y.seconds; });
    if (walkable) {
        Candidate walk;
        walk.seconds = walkSeconds;
        const auto at = std::lower_bound(candidates.begin(), candidates.end(), walk,
            [](const Candidate& x, const Candidate& y) { return x.seconds < y.seconds; });
        candidates.insert(at, walk);
    }
    if (int(candidates.size()) > maxPlans)
        candidates.resize(maxPlans);
    for (const Candidate& candidate : candidates)
        result.routes.append(buildRoute(candidate, from, to));
    return result;
}

MapTransitPlanner::Round MapTransitPlanner::nextRound(const Round& before) const
{
    const int lineCount = int(city->lines.size());
    Round round;
    round.arrival.resize(lineCount);
    round.leg.resize(lineCount);
    round.previous.resize(lineCount);
    for (int b = 0; b < lineCount; ++b) {
        const QVector<int>& stops = city->lines[b].stations;
        round.arrival[b].assign(stops.size(), unreachable);
        round.leg[b].resize(stops.size());
        round.previous[b].assign(stops.size(), { -1, -1 });
        double bestStart = unreachable;
        int board = -1;
        std::pair<int, int> origin { -1, -1 };
        for (int m = 0; m < stops.size(); ++m) {
            if (board >= 0) {
                round.arrival[b][m] = bestStart + lineClock[b][m];
                round.leg[b][m] = { b, board, m };
                round.previous[b][m] = origin;
            }
            // Board b here after a ride of the round before that ended at this stop or a short walk away.
            for (const auto& [stop, meters] : transferNeighbours[stops[m]]) {
                for (int a = 0; a < lineCount; ++a) {
                    if (a == b || city->lines[b].uid == city->lines[a].pairUid)
                        continue;
                    const int k = positionOnLine[a][stop];
                    if (k < 0 || before.arrival[a][k] == unreachable)
                        continue;
                    const double start = before.arrival[a][k] + meters / walkSpeed + waitSeconds(b) - lineClock[b][m];
                    if (start < bestStart) {
                        bestStart = start;
                        board = m;
                        origin = { a, k };
                    }
                }
            }
        }
    }
    return round;
}

MapTransitRouteLinePtr MapTransitPlanner::buildRoute(
    const Candidate& candidate, const MapPlanNode& from, const MapPlanNode& to) const
{
    auto route = std::make_shared<MapTransitRouteLine>();
    route->starting = node(from.pt, from.name);
    route->terminal = node(to.pt, to.name);
    const QString endName = to.name.isEmpty() ? QStringLiteral("终点") : to.name;

    // The last place reached: where the next step begins.
    MapCoordinate here = from.pt;
    QString hereTitle = from.name;
    QString hereUid;
    QString alightedAt; // stop title of the last ride's end, named by the next step
    int totalSeconds = 0;

    auto addWalk = [&](const MapCoordinate& target, const QString& targetTitle, const QString& targetUid) {
        const int meters = roundMeters(MapGeometry::gridMetersBetween(here, target));
        if (meters < 1)
            return false;
        auto step = std::make_shared<MapTransitStep>();
        step->stepType = MapTransitStep::Walking;
        step->entrance = node(here, hereTitle, hereUid);
        step->exit = node(target, targetTitle, targetUid);
        const QString walk = QStringLiteral("步行%1米到达%2").arg(meters).arg(targetTitle);
        step->instruction = alightedAt.isEmpty() ? walk : QStringLiteral("在%1下车,%2").arg(alightedAt, walk);
        step->points = walkPoints(here, target);
        step->distance = meters;
        step->duration = int(std::lround(meters / walkSpeed));
        totalSeconds += step->duration;
        route->steps.append(step);
        return true;
    };

    for (const Leg& leg : candidate.legs) {
        const MapCityData::Line& line = city->lines[leg.line];
        const MapCityData::Station& board = city->stations[line.stations[leg.board]];
        const MapCityData::Station& alight = city->stations[line.stations[leg.alight]];
        const QString boardTitle = stopTitle(board.name);
        const QString alightTitle = stopTitle(alight.name);
        if (addWalk(board.pt, boardTitle, board.uid))
            alightedAt.clear();

        auto step = std::make_shared<MapTransitStep>();
        step->stepType = line.rail ? MapTransitStep::Subway : MapTransitStep::Bus;
        step->vehicleInfo = std::make_shared<MapVehicleInfo>();
        step->vehicleInfo->title = line.shortName;
        step->vehicleInfo->uid = line.uid;
        step->vehicleInfo->passStationNum = leg.alight - leg.board;
        step->entrance = node(board.pt, boardTitle, board.uid);
        step->exit = node(alight.pt, alightTitle, alight.uid);
        // No "下车" in a ride's own text: the plan list reads the stop named before "下车" as the end of
        // the ride before.
        step->instruction = QStringLiteral("在%1上车,乘坐%2,经过%3站,到达%4")
                                .arg(boardTitle, line.name)
                                .arg(leg.alight - leg.board)
                                .arg(alightTitle);
        const int firstPoint = line.stationCourseIndex[leg.board];
        const int lastPoint = line.stationCourseIndex[leg.alight];
        step->points = mapPoints(line.course.mid(firstPoint, lastPoint - firstPoint + 1));
        step->distance = roundMeters(line.stationMeters[leg.alight] - line.stationMeters[leg.board]);
        step->duration = int(std::lround(waitSeconds(leg.line) + rideSeconds(leg.line, leg.board, leg.alight)));
        totalSeconds += step->duration;
        route->steps.append(step);

        here = alight.pt;
        hereTitle = alightTitle;
        hereUid = alight.uid;
        alightedAt = alightTitle;
    }
    addWalk(to.pt, endName, QString());

    for (const MapTransitStepPtr& step : std::as_const(route->steps))
        route->distance += step->distance;
    route->duration = MapTime::fromSeconds(totalSeconds);
    return route;
}
