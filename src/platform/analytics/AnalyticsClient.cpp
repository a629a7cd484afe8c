#include "platform/analytics/AnalyticsClient.h"

#include "config/AppConfig.h"
#include "config/OwnerOnly.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QList>

#include <utility>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Configuration {
    bool keySet = false;
    int reportPolicy = 0;
    QString channelId;
    QString version;
};

Configuration& configuration()
{
    static Configuration settings;
    return settings;
}

// Tabs and line breaks inside an argument would break the one-line record.
QString flattened(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// The log stays open from the first record on (one open per process, not per event) and is
// bounded: when a line would take it past the cap, it becomes analytics.log.1 (replacing the
// older one) and a new log begins. At most twice the cap is kept.
struct LogFile {
    QFile file;
    // Where the open file was opened.
    QString path;
    qint64 size = 0;
    qint64 maxBytes = AnalyticsClient::defaultMaxLogBytes;
};

LogFile& logFile()
{
    static LogFile log;
    return log;
}

constexpr char kLogName[] = "analytics.log";
constexpr char kOlderLogName[] = "analytics.log.1";

bool openLog(LogFile& log, const OwnerOnly::Folder& folder)
{
    log.file.close();
    log.path = folder.filePath(QLatin1String(kLogName));
    // Owner-only, made so before the first line goes in; never a file of another user, opened in
    // the data root held open.
    const int fd = OwnerOnly::openFile(folder, QLatin1String(kLogName), O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return false;
    if (!log.file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    log.size = log.file.size();
    return true;
}

void write(const QByteArray& line)
{
    LogFile& log = logFile();
    const OwnerOnly::Folder& folder = AppConfig::dataRootFolder();
    // Fire and forget: a log that cannot be written is no concern of the caller.
    if ((!log.file.isOpen() || log.path != folder.filePath(QLatin1String(kLogName))) && !openLog(log, folder))
        return;
    if (log.size > 0 && log.size + line.size() > log.maxBytes) {
        log.file.close();
        ::unlinkat(folder.fd(), kOlderLogName, 0);
        ::renameat(folder.fd(), kLogName, folder.fd(), kOlderLogName);
        if (!openLog(log, folder))
            return;
    }
    if (log.file.write(line) == line.size())
        log.size += line.size();
    log.file.flush();
}

QByteArray lineAt(qint64 msecsSinceEpoch, const char* call, const QString& argument)
{
    return (QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(Qt::ISODateWithMs) + QLatin1Char('\t')
        + QLatin1String(call) + QLatin1Char('\t') + flattened(argument) + QLatin1Char('\n'))
        .toUtf8();
}

// Lines of held calls: only the clock is read at the call, the local time is worked out on
// release. Whatever is still held when the application object goes is written then, while the
// configuration (where the log is) and the log are still there.
struct HeldLines {
    struct Line {
        qint64 msecsSinceEpoch;
        const char* call;
        QString argument;
    };
    bool held = false;
    QList<Line> lines;

    void release()
    {
        held = false;
        const QList<Line> waiting = std::exchange(lines, {});
        for (const Line& line : waiting)
            write(lineAt(line.msecsSinceEpoch, line.call, line.argument));
    }
};

HeldLines& heldLines()
{
    static HeldLines held;
    return held;
}

void releaseHeldLines()
{
    heldLines().release();
}

void record(const char* call, const QString& argument)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    HeldLines& held = heldLines();
    if (held.held) {
        held.lines.append({ now, call, argument });
        return;
    }
    write(lineAt(now, call, argument));
}

} // namespace

void AnalyticsClient::holdLines()
{
    // Without an application object there is no defined end to hold them to: written at once.
    if (!QCoreApplication::instance())
        return;
    heldLines().held = true;
    qRemovePostRoutine(releaseHeldLines);
    qAddPostRoutine(releaseHeldLines);
}

void AnalyticsClient::releaseLines()
{
    heldLines().release();
}

void AnalyticsClient::setMaxLogBytes(qint64 maxBytes)
{
    logFile().maxBytes = maxBytes > 0 ? maxBytes : defaultMaxLogBytes;
}

QString AnalyticsClient::logFilePath()
{
    return AppConfig::dataRootFolder().filePath(QLatin1String(kLogName));
}

void AnalyticsClient::configure(const QString& appKey, int reportPolicy, const QString& channelId)
{
    Configuration& settings = configuration();
    settings.keySet = !appKey.isEmpty();
    settings.reportPolicy = reportPolicy;
    settings.channelId = channelId;
    record("configure",
        QStringLiteral("key=%1 policy=%2 channel=%3")
            .arg(settings.keySet ? QStringLiteral("set") : QStringLiteral("missing"))
            .arg(reportPolicy)
            .arg(channelId.isNull() ? QStringLiteral("none") : channelId));
}

void AnalyticsClient::setAppVersion(const QString& version)
{
    configuration().version = version;
    record("version", version);
}

void AnalyticsClient::start()
{
    const Configuration& settings = configuration();
    record("start", QStringLiteral("policy=%1 version=%2").arg(settings.reportPolicy).arg(settings.version));
}

void AnalyticsClient::beginLogPageView(const QString& pageName)
{
    record("pageBegin", pageName);
}

void AnalyticsClient::endLogPageView(const QString& pageName)
{
    record("pageEnd", pageName);
}

void AnalyticsClient::event(const QString& eventId)
{
    record("event", eventId);
}

void AnalyticsClient::endEvent(const QString& eventId)
{
    record("endEvent", eventId);
}
