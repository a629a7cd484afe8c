/*
 * Measures the decoding thread's CPU time with clock_gettime. The thread CPU clock is read only
 * when enough wall time has passed for the limit to be reachable.
 */
#include "platform/kit/DecodeBudget.h"

#include <time.h>

namespace {
qint64 nanoseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
} // namespace

DecodeBudget::DecodeBudget(std::function<bool()> stopped, int cpuMs)
    : stopped(std::move(stopped))
    , limitNs(qint64(cpuMs) * 1'000'000)
    , cpuStartNs(nanoseconds(CLOCK_THREAD_CPUTIME_ID))
    , wallCheckedNs(nanoseconds(CLOCK_MONOTONIC))
{
}

bool DecodeBudget::ended()
{
    if (spent || stoppedNow)
        return true;
    if (stopped && stopped()) {
        stoppedNow = true;
        return true;
    }
    // The CPU time used since the last reading is at most the time passed since then.
    const qint64 wall = nanoseconds(CLOCK_MONOTONIC);
    // E.g. with a 400 ms limit and 150 ms used at the last reading, the CPU clock is read again
    // only after 250 ms of wall time.
    if (wall - wallCheckedNs < limitNs - cpuUsedNs)
        return false;
    cpuUsedNs = nanoseconds(CLOCK_THREAD_CPUTIME_ID) - cpuStartNs;
    wallCheckedNs = wall;
    // Once true, the early return keeps ended() true without reading any clock.
    spent = cpuUsedNs >= limitNs;
    return spent;
}
