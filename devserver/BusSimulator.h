#pragma once

#include "City.h"

#include <QList>
#include <QString>

// Buses that run along the demo city's lines. Every line direction has departures from its first
// station every `headway` seconds (6 to 12 minutes, fixed per line and seed) and its buses drive the
// course at a constant 20 km/h without stopping, so position, distance and time agree exactly.
// By default buses run round the clock; with service hours on, only departures between the line's
// startTime and endTime run.
class BusSimulator {
public:
    static constexpr double kSpeed = 20.0 / 3.6; // metres per second

    struct Bus {
        QString busId;
        double along = 0;    // metres along the line's course
        double distance = 0; // metres along the course to the station asked about
        int cost = 0;        // minutes to the station, rounded
        int num = 0;         // stations to go, the station itself included
        double scale = 0;    // (k - p) / k: p the bus's fractional station index, k the station's
        City::Point pos;
    };

    BusSimulator(const City& city, quint32 seed, bool serviceHoursOnly);

    // Buses of line `line` that have not yet reached the line's station number `stop` (index along
    // the line) at time t, nearest first, at most `count`.
    QList<Bus> approaching(int line, int stop, double t, int count) const;
    // Whether line `line` runs at time t (always true unless service hours are on).
    bool inService(int line, double t) const;

    double headway(int line) const { return lineHeadway.value(line); }
    double phase(int line) const { return linePhase.value(line); }

private:
    bool departs(int line, double departure) const;
    QString busIdOf(int line, qint64 trip) const;

    const City& city;
    quint32 seed;
    bool serviceHoursOnly;
    QList<double> lineHeadway;
    QList<double> linePhase;
};
