#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// Warnings that something hostile may repeat without end (a page's frame following a refused
// link many times a second, a page flooding its console): a line is logged the first time; while
// it keeps coming back, at most the quiet window apart, its repeats are only counted, and once it
// has stayed away that long (or when the log goes) one more line gives the count:
// "LINE (N more times)". A line that comes back later is logged again. A repeat is known by the
// line itself, or by a key given with it (then lines of the same key count as its repeats).
class RepeatLog : public QObject {
public:
    // quietWindowMs: how long a line must stay away for its run to end.
    explicit RepeatLog(int quietWindowMs = 2000, QObject* parent = nullptr);
    ~RepeatLog() override;

    // Whether the line (or key) is being repeated now: then it is counted, and the caller logs
    // nothing.
    [[nodiscard]] bool repeats(const QString& key);
    // Logs line as a warning and watches for its repeats, known by key (the line when empty).
    void warn(const QString& line, const QString& key = QString());
    // The same, as a message of the given type (its count line too).
    void log(QtMsgType type, const QString& line, const QString& key = QString());

private:
    struct Run {
        QString key;
        QString line;
        QtMsgType type = QtWarningMsg;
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
