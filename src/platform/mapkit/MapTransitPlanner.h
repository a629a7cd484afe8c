#pragma once

#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapPlanNode.h"
#include "platform/mapkit/MapTransitRouteResult.h"

#include <memory>
#include <vector>

// Plans transit trips over the city data: a ride on one line, or on two lines with one transfer (on
// three lines with two transfers where nothing shorter serves), with walks from the start to the
// boarding stop, between the two stops of a transfer and from the last stop to the end; a plain walk
// when the two ends are close. Plans are ranked by their total time. What it cannot find is written in
// docs/mapkit.md.
class MapTransitPlanner {
public:
    // Walking pace and limits (metres on the street grid), riding speeds, the average wait at a stop.
    static constexpr double walkSpeed = 1.2; // m/s
    static constexpr double maxAccessWalk = 1000; // start to boarding stop, alighting stop to end
    static constexpr double maxTransferWalk = 500; // between the two stops of a transfer
    static constexpr double maxWalkOnly = 1500; // a plan of walking alone
    static constexpr double coincidentEnds = 10; // ends this close need no plan
    static constexpr double busSpeed = 5.5; // m/s between stops, about 20 km/h
    static constexpr double busDwell = 30; // s at every stop passed
    static constexpr double railSpeed = 10.0;
    static constexpr double railDwell = 40;
    static constexpr double busWait = 300; // s: half the usual headway
    static constexpr double railWait = 180;
    static constexpr int maxPlans = 6;
    // A plan with a transfer is offered only when it is at most this much slower than the best direct
    // ride.
    static constexpr double transferSlack = 900;

    explicit MapTransitPlanner(std::shared_ptr<const MapCityData> city);

    // The plans between two positions, fastest first; none when the ends coincide or no stop is within
    // walking distance of one end. Changes nothing in the planner: several threads may plan at once.
    MapTransitRouteResult plan(const MapPlanNode& from, const MapPlanNode& to) const;

    // The title of a stop in plans and instructions: the station's name followed by "站".
    static QString stopTitle(const QString& stationName);

private:
    struct Leg {
        int line = -1;
        int board = -1; // positions on the line
        int alight = -1;
    };
    struct Candidate {
        std::vector<Leg> legs;
        double seconds = 0;
    };

    // The best arrival at each stop of each line when it is the n-th ride of a trip, the ride that
    // gives it, and where the ride before it ended (line, position; left empty for the first ride,
    // which has none). Indexed by stop(line, position).
    struct Round {
        std::vector<double> arrival;
        std::vector<Leg> leg;
        std::vector<std::pair<int, int>> previous;
    };
    Round nextRound(const Round& before) const;

    // The index of a line's stop in a round's tables.
    int stop(int line, int position) const { return lineStart[line] + position; }
    // The position of a station on a line (its first visit), -1 when the line does not stop there.
    int positionOn(int line, int station) const;
    // Whether a ride on line b may follow a ride on line a: not the same line, nor its other direction.
    bool transferable(int a, int b) const;
    double rideSeconds(int line, int from, int to) const;
    double waitSeconds(int line) const;
    MapTransitRouteLinePtr buildRoute(const Candidate& candidate, const MapPlanNode& from, const MapPlanNode& to) const;

    std::shared_ptr<const MapCityData> city;
    // Per line: time from the first station to each station, waits excluded.
    std::vector<std::vector<double>> lineClock;
    std::vector<int> lineStart;
    int stopCount = 0; // stops of all lines together
    // Per line: the lines in the other direction (the lines whose uid is its pairUid).
    std::vector<std::vector<int>> otherDirection;
    // Per station: the lines that stop there, in line order, each with the station's position on it.
    std::vector<std::vector<std::pair<int, int>>> stationLines;
    // Per station: stations within a transfer walk (the station itself first, then in station order) with
    // the walk in metres.
    std::vector<std::vector<std::pair<int, double>>> transferNeighbours;
};
