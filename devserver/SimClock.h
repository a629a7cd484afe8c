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
    // Sets the current time and the speed factor from this moment on.
    void set(double seconds, double speedFactor);

private:
    double base = 0;
    double factor = 1;
    QElapsedTimer since;
};
