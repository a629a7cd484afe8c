/*
 * Answers a bus-line search from the shared city data: find() builds the result at once, and
 * busLineSearch() hands it to the delegate from the event loop.
 */
#include "platform/mapkit/MapBusLineSearch.h"

#include "platform/mapkit/MapSearchErrorCode.h"

#include <QTimer>

MapBusLineSearch::MapBusLineSearch(QObject* parent)
    : QObject(parent)
{
}

int MapBusLineSearch::find(const MapCityData* city, const Option& option, MapBusLineResult& result)
{
    // Cleared first, so every error return leaves an empty result.
    result = MapBusLineResult();
    if (!city)
        return MapSearchNoCityData;
    const int index = city->lineIndexByUid(option.busLineUid);
    // A wrong city name and an unknown line uid both answer not found.
    if (!city->isCity(option.city) || index < 0)
        return MapSearchResultNotFound;
    const MapCityData::Line& line = city->lines[index];
    result.busLineName = line.name;
    result.uid = line.uid;
    result.startTime = line.startTime;
    result.endTime = line.endTime;
    for (int k = 0; k < line.stations.size(); ++k) {
        const MapCityData::Station& station = city->stations[line.stations[k]];
        result.busStations.append({ station.name, station.uid, station.pt });
        if (k == 0)
            continue;
        MapBusLineResult::BusStep step;
        // Inclusive at both ends, so neighbouring steps share a course point: station course
        // indexes 0, 3 and 7 give steps of points 0–3 and 3–7.
        for (int i = line.stationCourseIndex[k - 1]; i <= line.stationCourseIndex[k]; ++i)
            step.points.append(MapGeometry::mapPointForCoordinate(line.course[i]));
        result.busSteps.append(step);
    }
    return MapSearchNoError;
}

bool MapBusLineSearch::busLineSearch(const Option& option)
{
    if (option.busLineUid.isEmpty())
        return false;
    auto result = std::make_shared<MapBusLineResult>();
    const int errorCode = find(MapCityData::shared().get(), option, *result);
    // With this as context, the answer is dropped if the search is destroyed first; the delegate
    // is read when the answer runs, not now.
    QTimer::singleShot(0, this, [this, result, errorCode] {
        if (delegate)
            delegate->onGetBusDetailResult(this, result, errorCode);
    });
    return true;
}
