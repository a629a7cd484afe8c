/*
 * Watches up to 16 runs, each holding one logged line with its key, type, repeat count and the
 * time it was last seen. log starts a run, repeats counts into a live one, and the check timer,
 * running while any run is watched, ends the runs that have stayed quiet for the window and prints
 * their counts.
 */
#include "util/RepeatLog.h"

#include <QDebug>

namespace {
// Lines watched at once; past this many the oldest run ends.
constexpr qsizetype kMaxRuns = 16;

void write(QtMsgType type, const QString& line)
{
    switch (type) {
    case QtDebugMsg:
        qDebug().noquote() << line;
        break;
    case QtInfoMsg:
        qInfo().noquote() << line;
        break;
    default:
        qWarning().noquote() << line;
        break;
    }
}
} // namespace

RepeatLog::RepeatLog(int quietWindowMs, QObject* parent)
    : QObject(parent)
    , quietMs(quietWindowMs)
{
    check.setInterval(quietMs);
    connect(&check, &QTimer::timeout, this, [this]() { endRuns(false); });
}

RepeatLog::~RepeatLog()
{
    endRuns(true);
}

bool RepeatLog::repeats(const QString& key)
{
    for (Run& run : runs) {
        // Only a run still inside its window counts. An expired run still waiting for the timer is
        // not matched, so the caller logs the line anew and log finishes the old run first.
        if (run.key == key && run.last.elapsed() < quietMs) {
            ++run.repeats;
            run.last.start();
            return true;
        }
    }
    return false;
}

void RepeatLog::warn(const QString& line, const QString& key)
{
    log(QtWarningMsg, line, key);
}

void RepeatLog::log(QtMsgType type, const QString& line, const QString& key)
{
    const QString runKey = key.isEmpty() ? line : key;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (runs[i].key == runKey) {
            finish(runs.takeAt(i));
            break;
        }
    }
    // With 16 runs watched, the oldest is finished, printing its count, to make room.
    if (runs.size() >= kMaxRuns)
        finish(runs.takeFirst());
    write(type, line);
    Run run;
    run.key = runKey;
    run.line = line;
    run.type = type;
    run.last.start();
    runs.append(run);
    if (!check.isActive())
        check.start();
}

void RepeatLog::endRuns(bool all)
{
    for (qsizetype i = 0; i < runs.size();) {
        if (!all && runs[i].last.elapsed() < quietMs) {
            ++i;
            continue;
        }
        finish(runs.takeAt(i));
    }
    if (runs.isEmpty())
        check.stop();
}

void RepeatLog::finish(const Run& run)
{
    if (run.repeats > 0)
        write(run.type, QStringLiteral("%1 (%2 more times)").arg(run.line).arg(run.repeats));
}
