#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// Warnings that something hostile may repeat without end (a page's frame following a refused
// link many times a second): a line is logged the first time; while it keeps coming back, at
// most quietMs apart, its repeats are only counted, and once it has stayed away that long (or when
// the log goes) one more line gives the count: "LINE (N more times)". A line that comes back
// later is logged again.
class RepeatLog : public QObject {
public:
    explicit RepeatLog(int quietMs = 2000, QObject* parent = nullptr);
    ~RepeatLog() override;

    // Whether line is being repeated now: then it is counted, and the caller logs nothing.
    [[nodiscard]] bool repeats(const QString& line);
    // Logs line as a warning and watches for its repeats.
    void warn(const QString& line);

private:
    struct Run {
        QString line;
        int repeats = 0;
        QElapsedTimer last;
    };
    // Logs the count of each run that has ended (all of them when all is set).
    void endRuns(bool all);
    static void finish(const Run& run);

    int quietMs;
    QList<Run> runs;
    QTimer check;
};
