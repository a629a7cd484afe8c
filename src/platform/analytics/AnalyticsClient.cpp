#include "platform/analytics/AnalyticsClient.h"

#include "config/AppConfig.h"

#include <QDateTime>
#include <QFile>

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

void record(const char* call, const QString& argument)
{
    QFile file(AnalyticsClient::logFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return; // fire and forget: a log that cannot be written is no concern of the caller
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char('\t')
        + QLatin1String(call) + QLatin1Char('\t') + flattened(argument) + QLatin1Char('\n');
    file.write(line.toUtf8());
}

} // namespace

QString AnalyticsClient::logFilePath()
{
    return AppConfig::dataRoot() + QStringLiteral("/analytics.log");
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
