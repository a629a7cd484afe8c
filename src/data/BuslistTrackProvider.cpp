/*
 * Builds the station-pass address for one station and drives the base poller with it.
 * startTrackBuslist passes the address to beginTrack, then asks at once or schedules the first
 * request. Answers return through deliver or deliverFailure. The station id must be set before a
 * start, because without it no address exists. Answers with usable rows reach the delegate as
 * lines, and every other outcome reaches it as a failure.
 */
#include "data/BuslistTrackProvider.h"

#include "config/AppConfig.h"
#include "data/ResultParse.h"

#include <QDebug>

BuslistTrackProvider::BuslistTrackProvider()
    : BusDataPoller(20000)
{
}

QString BuslistTrackProvider::getUrl() const
{
    if (stationUid.isNull())
        return QString();
    return AppConfig::busDataBase() + QStringLiteral("bus/station/pass?_en=1&pageNum=1&sid=") + stationUid
        + QStringLiteral("&r=") + QString::number(taskNum);
}

bool BuslistTrackProvider::startTrackBuslist(bool now)
{
    // Counting up first makes the address differ from the one being polled, so the duplicate check
    // below cannot swallow an immediate start.
    if (now)
        ++taskNum;
    const QString url = getUrl();
    qDebug().noquote() << QStringLiteral("url:%1").arg(url);
    if (url.isNull())
        return false;
    // A deferred start for the address already polled neither restarts nor reschedules anything.
    if (url == taskUrl)
        return true;
    beginTrack(url);
    if (now)
        startRequestNet(url);
    else
        scheduleTrack(url, firstDelay);
    return true;
}

void BuslistTrackProvider::stopTrackBuslist()
{
    stopTrack();
}

void BuslistTrackProvider::startRequestNet(const QString& url)
{
    auto task = std::make_shared<NetRequestObj>();
    task->url = url;
    netProvider->getDataFromNet(task);
}

void BuslistTrackProvider::deliver(const NetRequestPtr& task, const QByteArray& body)
{
    Q_UNUSED(task);
    if (const auto lines = ResultParse::parseStationBus(body))
        delegate->onBusListTrackResult(*lines);
    else
        delegate->onBusListTrackFailed();
}

void BuslistTrackProvider::deliverFailure(const NetRequestPtr& task)
{
    Q_UNUSED(task);
    delegate->onBusListTrackFailed();
}
