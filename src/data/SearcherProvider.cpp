/*
 * Sends one-shot bus-data searches through its own network provider and hands the parsed answers
 * to a delegate. Each search builds an address from the bus-data base and a path. It tags the
 * request with the caller's code and the kind of search. The reply comes back to
 * onProviderResponse, which chooses the parser and the delegate operation by that kind. A failed,
 * non-byte or unparsable reply reaches the delegate as response code 1 with an empty list.
 */
#include "data/SearcherProvider.h"

#include "config/AppConfig.h"
#include "data/ResultParse.h"

SearcherProvider::SearcherProvider()
    : netProvider(std::make_unique<Provider>())
{
    // Registering as the provider's delegate routes the replies to this object's requests into
    // onProviderResponse.
    netProvider->setProviderDelegate(this);
}

SearcherProvider::~SearcherProvider() = default;

void SearcherProvider::searchPoiByKeyword(qint64 requestCode, qint64 type, const QString& keyword)
{
    if (type == StationByName)
        send(requestCode, type, QStringLiteral("bus/station?q=") + keyword, false);
    else if (type == LineByName)
        send(requestCode, type, QStringLiteral("bus/line?q=") + keyword, false);
}

void SearcherProvider::searchStationBus(qint64 requestCode, const QString& uid)
{
    send(requestCode, StationBus, QStringLiteral("bus/station/pass?_en=1&pageNum=1&sid=") + uid, false);
}

void SearcherProvider::searchNearbyStation(qint64 requestCode, const QPointF& ctrPt, qint64 range)
{
    // The point goes out with six decimals as mc=longitude,latitude. This is the only search sent
    // with the reachability check.
    send(requestCode, Nearby,
        QStringLiteral("bus/station/nearby?_en=1&mc=%1,%2&range=%3")
            .arg(QString::number(ctrPt.x(), 'f', 6), QString::number(ctrPt.y(), 'f', 6), QString::number(range)),
        true);
}

void SearcherProvider::searchNotice(qint64 requestCode, qint64 type)
{
    send(requestCode, Notice, QStringLiteral("bus/notice?type=") + QString::number(type), false);
}

void SearcherProvider::send(qint64 requestCode, qint64 type, const QString& path, bool checkNet)
{
    auto task = std::make_shared<NetRequestObj>();
    task->url = AppConfig::busDataBase() + path;
    // The code and kind travel on the request so that the reply can be routed and matched to its
    // caller.
    task->requestCode = requestCode;
    task->requestType = type;
    netProvider->getDataFromNet(task, checkNet);
}

void SearcherProvider::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    // Without a delegate or a request, a reply is dropped, since neither its receiver nor its kind
    // is known.
    if (!delegate || !task)
        return;
    const auto* found = std::any_cast<QByteArray>(&result);
    // The body is read only when the transport reported 0 and the result holds bytes; otherwise no
    // parser runs.
    const QByteArray body = (responseCode == 0 && found) ? *found : QByteArray();
    const bool ok = responseCode == 0 && found;
    const qint64 code = task->requestCode;

    switch (task->requestType) {
    case StationByName:
    case LineByName:
    case Nearby: {
        const auto pois = ok ? ResultParse::parsePois(body) : std::nullopt;
        if (task->requestType == Nearby)
            delegate->onNearbySearchResult(code, pois ? 0 : 1, pois.value_or(QList<MapPoiInfo>()));
        else
            delegate->onPoiSearchResult(code, pois ? 0 : 1, pois.value_or(QList<MapPoiInfo>()));
        break;
    }
    case StationBus: {
        const auto lines = ok ? ResultParse::parseStationBus(body) : std::nullopt;
        delegate->onStationBusSearchResult(code, lines ? 0 : 1, lines.value_or(QList<BusInfo>()));
        break;
    }
    case Notice: {
        const auto notices = ok ? ResultParse::parseNotices(body) : std::nullopt;
        delegate->onNoticeSearchResult(code, notices ? 0 : 1, notices.value_or(QList<NoticeInfo>()));
        break;
    }
    // A kind this object never sends reaches no delegate operation.
    default:
        break;
    }
}
