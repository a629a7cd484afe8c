#include "platform/mapkit/MapTransitPlanner.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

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
    const int lineCount = int(city->lines.size());
    stationLines.resize(stationCount);
    QHash<QString, QList<int>> linesByUid;
    for (int l = 0; l < lineCount; ++l) {
        const MapCityData::Line& line = city->lines[l];
        linesByUid[line.uid].append(l);
        std::vector<double> clock(line.stations.size(), 0.0);
        const double speed = line.rail ? railSpeed : busSpeed;
        const double dwell = line.rail ? railDwell : busDwell;
        for (int k = 0; k < line.stations.size(); ++k) {
            auto& here = stationLines[line.stations[k]];
            if (here.empty() || here.back().first != l)
                here.emplace_back(l, k);
            clock[k] = line.stationMeters[k] / speed + dwell * k;
        }
        lineClock.push_back(std::move(clock));
        lineStart.push_back(stopCount);
        stopCount += int(line.stations.size());
    }
    otherDirection.resize(lineCount);
    for (int l = 0; l < lineCount; ++l) {
        const QList<int> others = linesByUid.value(city->lines[l].pairUid);
        otherDirection[l].assign(others.begin(), others.end());
    }

    // Stations within a transfer walk of each other, found through cells at least a walk wide: a walk of
    // that length crosses at most one cell boundary each way, so the stations near one lie in its cell and
    // the eight around it.
    transferNeighbours.resize(stationCount);
    if (stationCount == 0)
        return;
    // A station off the globe (damaged data) has no other station within a walk.
    auto placed = [&](int s) {
        return std::abs(city->stations[s].pt.latitude) <= 90 && std::abs(city->stations[s].pt.longitude) <= 180;
    };
    double minLatitude = 90;
    double maxLatitude = -90;
    for (int s = 0; s < stationCount; ++s) {
        if (placed(s)) {
            minLatitude = std::min(minLatitude, city->stations[s].pt.latitude);
            maxLatitude = std::max(maxLatitude, city->stations[s].pt.latitude);
        }
    }
    const double metersPerDegree = MapGeometry::gridMetersBetween({ 0, 0 }, { 1, 0 });
    const double cellLatitude = maxTransferWalk / metersPerDegree * 1.01;
    const double degreesPerRadian = 180 / std::numbers::pi;
    const double narrowest
        = std::min(std::cos(minLatitude / degreesPerRadian), std::cos(maxLatitude / degreesPerRadian));
    const double cellLongitude = narrowest > 1e-3 ? cellLatitude / narrowest : 360;
    auto cellOf = [&](const MapCoordinate& pt) {
        return std::pair<qint64, qint64>(
            qint64(std::floor(pt.latitude / cellLatitude)), qint64(std::floor(pt.longitude / cellLongitude)));
    };
    std::map<std::pair<qint64, qint64>, std::vector<int>> cells;
    for (int s = 0; s < stationCount; ++s)
        if (placed(s))
            cells[cellOf(city->stations[s].pt)].push_back(s);
    for (int a = 0; a < stationCount; ++a) {
        auto& neighbours = transferNeighbours[a];
        neighbours.emplace_back(a, 0.0);
        if (!placed(a))
            continue;
        const auto [row, column] = cellOf(city->stations[a].pt);
        for (qint64 r = row - 1; r <= row + 1; ++r) {
            for (qint64 c = column - 1; c <= column + 1; ++c) {
                const auto cell = cells.find({ r, c });
                if (cell == cells.end())
                    continue;
                for (const int b : cell->second) {
                    if (a == b)
                        continue;
                    const double meters = MapGeometry::gridMetersBetween(city->stations[a].pt, city->stations[b].pt);
                    if (meters <= maxTransferWalk)
                        neighbours.emplace_back(b, meters);
                }
            }
        }
        std::sort(neighbours.begin() + 1, neighbours.end());
    }
}

QString MapTransitPlanner::stopTitle(const QString& stationName)
{
    return stationName + QStringLiteral("站");
}

int MapTransitPlanner::positionOn(int line, int station) const
{
    for (const auto& [l, position] : stationLines[station])
        if (l == line)
            return position;
    return -1;
}

bool MapTransitPlanner::transferable(int a, int b) const
{
    return a != b && std::find(otherDirection[a].begin(), otherDirection[a].end(), b) == otherDirection[a].end();
}

double MapTransitPlanner::rideSeconds(int line, int from, int to) const
{
    return lineClock[line][to] - lineClock[line][from];
}

double MapTransitPlanner::waitSeconds(int line) const
{
    return city->lines[line].rail ? railWait : busWait;
}

// Round by round, as in the round-based planners of the literature: each round scans every line once, so a
// search costs about the size of the network per round. The one-transfer plans (the best for each ordered
// pair of lines) are looked for only among the lines that can be boarded near the start and those that
// reach a stop near the end; every other pair has no plan.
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
    first.arrival.assign(stopCount, unreachable);
    first.leg.resize(stopCount);
    std::vector<int> boarded; // lines with an arrival, in line order
    std::vector<int> alighting; // lines that stop near the end, in line order
    for (int l = 0; l < lineCount; ++l) {
        const QVector<int>& stops = city->lines[l].stations;
        double bestStart = unreachable; // access + wait - clock at the best boarding so far
        int bestBoard = -1;
        bool reached = false;
        bool nearEnd = false;
        for (int k = 0; k < stops.size(); ++k) {
            if (bestBoard >= 0) {
                reached = true;
                first.arrival[stop(l, k)] = bestStart + lineClock[l][k];
                first.leg[stop(l, k)] = { l, bestBoard, k };
            }
            nearEnd = nearEnd || egress[stops[k]] < unreachable;
            if (access[stops[k]] == unreachable)
                continue;
            const double start = access[stops[k]] + waitSeconds(l) - lineClock[l][k];
            if (start < bestStart) {
                bestStart = start;
                bestBoard = k;
            }
        }
        if (reached)
            boarded.push_back(l);
        if (nearEnd)
            alighting.push_back(l);
    }

    // Direct rides: the best boarding and alighting pair of each line.
    double bestDirect = unreachable;
    for (const int l : boarded) {
        const QVector<int>& stops = city->lines[l].stations;
        Candidate best;
        best.seconds = unreachable;
        for (int k = 0; k < stops.size(); ++k) {
            const double total = first.arrival[stop(l, k)] + egress[stops[k]];
            if (total < best.seconds) {
                best.seconds = total;
                best.legs = { first.leg[stop(l, k)] };
            }
        }
        if (best.seconds < unreachable) {
            bestDirect = std::min(bestDirect, best.seconds);
            candidates.push_back(best);
        }
    }

    // One transfer: ride line a, walk (or stay) to a stop of line b, ride b. Best pair of legs for each
    // ordered pair of lines.
    for (const int a : boarded) {
        for (const int b : alighting) {
            if (!transferable(a, b))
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
                for (const auto& [station, meters] : transferNeighbours[stopsB[m]]) {
                    const int k = positionOn(a, station);
                    if (k < 0 || first.arrival[stop(a, k)] == unreachable)
                        continue;
                    const double start
                        = first.arrival[stop(a, k)] + meters / walkSpeed + waitSeconds(b) - lineClock[b][m];
                    if (start < bestStart) {
                        bestStart = start;
                        boardB = m;
                        firstLeg = first.leg[stop(a, k)];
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
        for (const int c : alighting) {
            const QVector<int>& stops = city->lines[c].stations;
            Candidate best;
            best.seconds = unreachable;
            for (int m = 0; m < stops.size(); ++m) {
                const double total = third.arrival[stop(c, m)] + egress[stops[m]];
                if (total >= best.seconds)
                    continue;
                const auto [b, alightB] = third.previous[stop(c, m)];
                const auto [a, alightA] = second.previous[stop(b, alightB)];
                best.seconds = total;
                best.legs = { first.leg[stop(a, alightA)], second.leg[stop(b, alightB)], third.leg[stop(c, m)] };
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
    round.arrival.assign(stopCount, unreachable);
    round.leg.resize(stopCount);
    round.previous.assign(stopCount, { -1, -1 });
    for (int b = 0; b < lineCount; ++b) {
        const QVector<int>& stops = city->lines[b].stations;
        double bestStart = unreachable;
        int board = -1;
        std::pair<int, int> origin { -1, -1 };
        for (int m = 0; m < stops.size(); ++m) {
            if (board >= 0) {
                round.arrival[stop(b, m)] = bestStart + lineClock[b][m];
                round.leg[stop(b, m)] = { b, board, m };
                round.previous[stop(b, m)] = origin;
            }
            // Board b here after a ride of the round before that ended at this stop or a short walk away.
            for (const auto& [station, meters] : transferNeighbours[stops[m]]) {
                for (const auto& [a, k] : stationLines[station]) {
                    if (before.arrival[stop(a, k)] == unreachable || !transferable(a, b))
                        continue;
                    const double start
                        = before.arrival[stop(a, k)] + meters / walkSpeed + waitSeconds(b) - lineClock[b][m];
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
