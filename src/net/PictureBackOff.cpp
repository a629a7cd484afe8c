/*
 * Tracks per-address failure streaks and the earliest time each address may be fetched again.
 */
#include "net/PictureBackOff.h"

#include <algorithm>

bool PictureBackOff::mayFetch(const QString& url, qint64 nowMs) const
{
    const auto found = failures.constFind(url);
    return found == failures.constEnd() || nowMs >= found->notBeforeMs;
}

void PictureBackOff::failed(const QString& url, qint64 nowMs)
{
    Failure& failure = failures[url];
    failure.inARow = std::min(failure.inARow + 1, 30);
    // Waits run 30 s, 60 s, 120 s and so on; the seventh failure would give 1,920,000 ms and is
    // capped at 1,800,000. The shift is capped at 16 so it cannot overflow.
    const qint64 wait = std::min(longestWaitMs, firstWaitMs << std::min(failure.inARow - 1, 16));
    failure.notBeforeMs = nowMs + wait;
}
