/*
 * Converts a number of seconds into days, hours, minutes and seconds, and back.
 */
#pragma once

// A duration split into days, hours, minutes and seconds.
struct MapTime {
    int dates = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;

    static MapTime fromSeconds(int totalSeconds)
    {
        MapTime time;
        // Negative input counts as zero. For example, 90061 gives 1 day, 1 hour, 1 minute and 1
        // second.
        const int total = totalSeconds < 0 ? 0 : totalSeconds;
        time.dates = total / 86400;
        time.hours = total % 86400 / 3600;
        time.minutes = total % 3600 / 60;
        time.seconds = total % 60;
        return time;
    }
    int totalSeconds() const { return ((dates * 24 + hours) * 60 + minutes) * 60 + seconds; }
    bool operator==(const MapTime&) const = default;
};
