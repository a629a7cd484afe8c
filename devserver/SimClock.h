#pragma once

#include <QElapsedTimer>

// The simulation clock the buses move on: seconds since midnight of day 0 (local time of day is
// the value modulo 86400). It runs at a speed factor from a set point; speed 0 stops it, so tests
// can ask twice at the same instant.
class SimClock {
public:
    // Starts at the current local time of day, running in real time.
    SimClock();

    double now() const;
    double speed() const { return factor; }
    // The ranges set() takes: times within about 30 years of day 0, speeds from 0 to 10000.
    static bool validTime(double seconds) { return seconds >= -1e9 && seconds <= 1e9; }
    static bool validSpeed(double factor) { return factor >= 0 && factor <= 10000; }

    // Sets the current time and the speed factor from this moment on.
    void set(double seconds, double speedFactor);

private:
    double base = 0;
    double factor = 1;
    QElapsedTimer since;
};
