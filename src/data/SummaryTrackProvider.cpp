/*
 * Polls the usage summary through the base poller, for all lines or for one line when its id is
 * set. A start for the address already polled changes nothing, and any other start requests at
 * once. Answers are parsed and handed to the delegate.
 */
#include "data/SummaryTrackProvider.h"

#include "config/AppConfig.h"
#include "data/ResultParse.h"

SummaryTrackProvider::SummaryTrackProvider()
    : BusDataPoller(10000)
{
}

QString SummaryTrackProvider::getUrl() const
{
    QString url = AppConfig::busDataBase() + QStringLiteral("bus/summary");
    if (!busUid.isEmpty())
        url += QStringLiteral("?lid=") + busUid;
    return url;
}

bool SummaryTrackProvider::startTrackSummary()
{
    const QString url = getUrl();
    if (url == taskUrl)
        return true;
    beginTrack(url);
    startRequestNet(url);
    return true;
}

void SummaryTrackProvider::stopTrackSummary()
{
    stopTrack();
}

void SummaryTrackProvider::startRequestNet(const QString& url)
{
    auto task = std::make_shared<NetRequestObj>();
    task->url = url;
    netProvider->getDataFromNet(task);
}

void SummaryTrackProvider::deliver(const NetRequestPtr& task, const QByteArray& body)
{
    // The kind is read back from the request's address. getUrl adds "?lid=" only for a set line
    // id, so each answer matches the kind it was asked for.
    const bool busAccess = task->url.contains(QLatin1String("?lid="));
    delegate->onSummaryTrackResult(ResultParse::parseSummaryInfo(body, busAccess, task->url));
}
