/*
 * Simulated time is base plus the real time elapsed since the last set point, scaled by factor.
 * set() rebases at the current moment, so a speed change never makes the time jump.
 */
#include "SimClock.h"

#include <QTime>

SimClock::SimClock()
{
    base = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    since.start();
}

double SimClock::now() const
{
    return base + since.elapsed() / 1000.0 * factor;
}

void SimClock::set(double seconds, double speedFactor)
{
    base = seconds;
    factor = speedFactor;
    since.restart();
}
