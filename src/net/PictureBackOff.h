#pragma once

#include <QHash>
#include <QString>

// The picture addresses whose last fetch failed (no answer, an error status, or bytes that are no
// picture or passed a bound or the decoding budget), with the time before which each is not
// fetched again. The wait grows with each failure in a row, from firstWaitMs, doubling, up to
// longestWaitMs; a picture that comes is forgotten. Kept for the program's life: one page of a
// carousel that fails each time is not fetched again every round. Times are milliseconds of one
// monotonic clock, given by the caller.
class PictureBackOff {
public:
    static constexpr qint64 firstWaitMs = 30'000;
    static constexpr qint64 longestWaitMs = 30 * 60'000;

    // Whether the address may be fetched now.
    [[nodiscard]] bool mayFetch(const QString& url, qint64 nowMs) const;
    void failed(const QString& url, qint64 nowMs);
    void succeeded(const QString& url) { failures.remove(url); }
    void clear() { failures.clear(); }

private:
    struct Failure {
        int inARow = 0;
        qint64 notBeforeMs = 0;
    };
    QHash<QString, Failure> failures;
};
