/*
 * Polls the buses approaching one station on one line, and the address needs both ids.
 * startTrackBusline begins polling at once through the base poller. A readable answer resets the
 * failure streak and reaches the delegate with the station of its request. An unreadable or failed
 * answer raises the streak. finishTrackBusline ends polling and clears both ids only for the pair
 * being polled.
 */
#include "data/RealbusTrackProvider.h"

#include "config/AppConfig.h"
#include "data/ResultParse.h"

RealbusTrackProvider::RealbusTrackProvider()
    : BusDataPoller(5000)
{
}

QString RealbusTrackProvider::getUrl() const
{
    if (busUid.isNull() || stationUid.isNull())
        return QString();
    QString url = AppConfig::busDataBase() + QStringLiteral("bus/station/query?lid=") + busUid + QStringLiteral("&sid=")
        + stationUid + QStringLiteral("&num=") + QString::number(buslineNum);
    // The id part is added only when a guid is set, so an empty guid leaves the address as it is.
    if (!guid.isEmpty())
        url += QStringLiteral("&id=") + guid;
    return url;
}

bool RealbusTrackProvider::startTrackBusline()
{
    const QString url = getUrl();
    if (url.isNull())
        return false;
    if (url == taskUrl)
        return true;
    beginTrack(url);
    startRequestNet(url);
    return true;
}

void RealbusTrackProvider::stopTrackBusline()
{
    stopTrack();
}

void RealbusTrackProvider::finishTrackBusline(const QString& lineUid, const QString& stationUidToFinish)
{
    // A finish for another line or station, or while either id is unset, leaves the current
    // polling alone.
    if (busUid.isNull() || stationUid.isNull() || busUid != lineUid || stationUid != stationUidToFinish)
        return;
    stopTrack();
    busUid.clear();
    stationUid.clear();
}

void RealbusTrackProvider::startRequestNet(const QString& url)
{
    auto task = std::make_shared<NetRequestObj>();
    task->url = url;
    task->bUid = busUid;
    task->sUid = stationUid;
    // The alarm tracker (one bus) keeps asking while the application is in the background.
    if (buslineNum == 1)
        netProvider->getDataFromNetCanBRun(task, QString(), true);
    else
        netProvider->getDataFromNet(task);
}

void RealbusTrackProvider::deliver(const NetRequestPtr& task, const QByteArray& body)
{
    std::optional<RealbusResult> result = ResultParse::parseBusTrack(body);
    if (!result) {
        // An unreadable answer counts toward the same streak as a transport failure.
        deliverFailure(task);
        return;
    }
    failedInRow = 0;
    // The station comes from the request rather than the current field, so an answer still names
    // the station it was asked for after the id changes.
    result->sid = task->sUid;
    delegate->onRealBusTrackResult(*result);
}

void RealbusTrackProvider::deliverFailure(const NetRequestPtr& task)
{
    Q_UNUSED(task);
    ++failedInRow;
    delegate->onRealBusTrackFailed(failedInRow);
}
