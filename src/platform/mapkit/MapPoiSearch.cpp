/*
 * Searches a city's stations and named places for a keyword, ranks the matches and returns one
 * page of them. find does all the work at once. poiSearchInCity runs find straight away but hands
 * the answer to the delegate through a zero-delay single shot tied to this object. The delegate
 * therefore hears only after the call returns, and not at all if the search is destroyed first. A
 * station's address is the distinct short names of its lines joined by ";". A place's uid is a
 * hash of its name and address.
 */
#include "platform/mapkit/MapPoiSearch.h"

#include "platform/mapkit/MapSearchErrorCode.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace {

struct Match {
    int rank; // 0 the whole name, 1 the name's start, 2 inside the name, 3 the address
    MapPoiInfo poi;
};

// Lower is better and -1 means no match. Stations pass an empty address, so they rank at most 2.
int rankOf(const QString& name, const QString& address, const QString& keyword)
{
    if (name.compare(keyword, Qt::CaseInsensitive) == 0)
        return 0;
    if (name.startsWith(keyword, Qt::CaseInsensitive))
        return 1;
    if (name.contains(keyword, Qt::CaseInsensitive))
        return 2;
    if (!address.isEmpty() && address.contains(keyword, Qt::CaseInsensitive))
        return 3;
    return -1;
}

QString md5Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

MapPoiSearch::MapPoiSearch(QObject* parent)
    : QObject(parent)
{
}

int MapPoiSearch::find(const MapCityData* city, const Option& option, MapPoiResult& result)
{
    result = MapPoiResult();
    result.pageIndex = option.pageIndex;
    if (!city)
        return MapSearchNoCityData;
    const QString keyword = option.keyword.trimmed();
    if (!city->isCity(option.city) || keyword.isEmpty())
        return MapSearchResultNotFound;
    // "市府广场站" finds the station "市府广场".
    const QString stationKeyword
        = keyword.size() > 1 && keyword.endsWith(QStringLiteral("站")) ? keyword.chopped(1) : keyword;

    QList<Match> matches;
    for (const MapCityData::Station& station : city->stations) {
        int rank = rankOf(station.name, QString(), keyword);
        // The trimmed keyword is tried only when the full one misses, so a station whose own name
        // ends in "站" keeps its full-keyword rank.
        if (rank < 0 && stationKeyword != keyword)
            rank = rankOf(station.name, QString(), stationKeyword);
        if (rank < 0)
            continue;
        MapPoiInfo poi;
        poi.name = station.name;
        poi.uid = station.uid;
        QStringList lines;
        // Each short name appears once, in the order of the station's lines.
        for (int line : station.lines)
            if (!lines.contains(city->lines[line].shortName))
                lines.append(city->lines[line].shortName);
        poi.address = lines.join(QLatin1Char(';'));
        poi.city = city->city;
        poi.epoitype = MapPoiInfo::BusStation;
        poi.pt = station.pt;
        matches.append({ rank, poi });
    }
    for (const MapCityData::Place& place : city->places) {
        const int rank = rankOf(place.name, place.address, keyword);
        if (rank < 0)
            continue;
        MapPoiInfo poi;
        poi.name = place.name;
        // The same name and address always give the same uid, and two places sharing both share
        // one uid.
        poi.uid = md5Hex(place.name + QLatin1Char('@') + place.address);
        poi.address = place.address;
        poi.city = city->city;
        poi.epoitype = MapPoiInfo::Place;
        poi.pt = place.pt;
        matches.append({ rank, poi });
    }
    // Ties go to the shorter name. The stable sort keeps stations ahead of places, and data order,
    // among equal lengths.
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.poi.name.size() < b.poi.name.size();
    });

    result.totalPoiNum = int(matches.size());
    // A capacity of at least 1 avoids dividing by zero. For example, 23 matches at capacity 10
    // give 3 pages, and page index 2 starts at 20 and holds 3 places.
    const int capacity = std::max(1, option.pageCapacity);
    result.pageNum = (result.totalPoiNum + capacity - 1) / capacity;
    const qsizetype first = qsizetype(std::max(0, option.pageIndex)) * capacity;
    for (qsizetype i = first; i < matches.size() && i < first + capacity; ++i)
        result.poiInfoList.append(matches[i].poi);
    result.currPoiNum = int(result.poiInfoList.size());
    // A page past the last is reported as not found even though totalPoiNum still counts every
    // match.
    return result.poiInfoList.isEmpty() ? MapSearchResultNotFound : MapSearchNoError;
}

bool MapPoiSearch::poiSearchInCity(const Option& option)
{
    if (option.keyword.trimmed().isEmpty() || option.pageCapacity < 1)
        return false;
    auto result = std::make_shared<MapPoiResult>();
    const int errorCode = find(MapCityData::shared().get(), option, *result);
    // The result is shared, so the posted call holds only a pointer. The error code is already
    // fixed.
    QTimer::singleShot(0, this, [this, result, errorCode] {
        if (delegate)
            delegate->onGetPoiResult(this, result, errorCode);
    });
    return true;
}
