/*
 * Parses the city JSON into stations, lines and places, and rejects the whole file at the first
 * incomplete or duplicate entry. Stations are read before lines, because a line names its stations
 * by uid and these are resolved through the station index built first. Each line's stations are
 * then placed on its course, and each station records the lines that stop there. The shared
 * instance is read from the resource at most once, and setShared() replaces it.
 */
#include "platform/mapkit/MapCityData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>
#include <optional>

namespace {

std::optional<MapCoordinate> coordinateOf(const QJsonObject& object)
{
    const QJsonValue lat = object.value(QStringLiteral("lat"));
    const QJsonValue lng = object.value(QStringLiteral("lng"));
    // Both must be JSON numbers; a text such as "41.8" or a missing key makes the entry
    // incomplete.
    if (!lat.isDouble() || !lng.isDouble())
        return std::nullopt;
    return MapCoordinate { lat.toDouble(), lng.toDouble() };
}

// The shared data, and whether loading was tried, live in function-local statics that are created
// on first call.
std::shared_ptr<const MapCityData>& sharedSlot()
{
    static std::shared_ptr<const MapCityData> slot;
    return slot;
}

bool& sharedTried()
{
    static bool tried = false;
    return tried;
}

// Lays a line's stations on its course: each station at the nearest course point after the previous
// station's, and the distance along the course from the first station.
bool placeStationsOnCourse(MapCityData::Line& line, const QVector<MapCityData::Station>& stations)
{
    if (line.course.size() < 2 || line.stations.size() < 2)
        return false;
    // courseMeters[i] is the distance along the course up to point i: points 120 m and 180 m apart
    // give 0, 120 and 300.
    QVector<double> courseMeters(line.course.size(), 0.0);
    for (qsizetype i = 1; i < line.course.size(); ++i)
        courseMeters[i] = courseMeters[i - 1] + MapGeometry::metersBetween(line.course[i - 1], line.course[i]);
    int from = 0;
    for (int stationIndex : std::as_const(line.stations)) {
        const MapCoordinate pt = stations[stationIndex].pt;
        int best = from;
        double bestMeters = std::numeric_limits<double>::max();
        // The search starts at the previous station's point, so course indexes never decrease,
        // which the bus-line steps rely on; two stations may land on the same point.
        for (int i = from; i < line.course.size(); ++i) {
            const double meters = MapGeometry::metersBetween(line.course[i], pt);
            if (meters < bestMeters) {
                bestMeters = meters;
                best = i;
            }
        }
        // With those distances, stations nearest points 0 and 2 get course indexes 0 and 2 and
        // distances 0 and 300.
        line.stationCourseIndex.append(best);
        line.stationMeters.append(courseMeters[best]);
        from = best;
    }
    return true;
}

} // namespace

std::shared_ptr<const MapCityData> MapCityData::fromFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return nullptr;
    }
    return fromJson(file.readAll(), error);
}

std::shared_ptr<const MapCityData> MapCityData::fromJson(const QByteArray& json, QString* error)
{
    // Stores the reason only when the caller asked for one, and gives null.
    auto fail = [error](const QString& reason) -> std::shared_ptr<const MapCityData> {
        if (error)
            *error = reason;
        return nullptr;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A parse error, and valid JSON whose top level is an array, both end here.
    if (!document.isObject())
        return fail(QStringLiteral("not a JSON object: %1").arg(parseError.errorString()));
    const QJsonObject root = document.object();

    auto data = std::make_shared<MapCityData>();
    data->city = root.value(QStringLiteral("city")).toString();
    const auto center = coordinateOf(root.value(QStringLiteral("center")).toObject());
    if (data->city.isEmpty() || !center)
        return fail(QStringLiteral("city or center missing"));
    data->center = *center;

    // A missing array reads as empty, so a file without stations, lines or places still loads;
    // each station's index is its position in stations.
    for (const QJsonValue& value : root.value(QStringLiteral("stations")).toArray()) {
        const QJsonObject object = value.toObject();
        Station station;
        station.uid = object.value(QStringLiteral("uid")).toString();
        station.name = object.value(QStringLiteral("name")).toString();
        const auto pt = coordinateOf(object);
        if (station.uid.isEmpty() || station.name.isEmpty() || !pt)
            return fail(QStringLiteral("station %1 incomplete").arg(data->stations.size()));
        // A repeated uid fails the file rather than replacing the first station.
        if (data->stationByUid.contains(station.uid))
            return fail(QStringLiteral("station %1 twice").arg(station.name));
        station.pt = *pt;
        data->stationByUid.insert(station.uid, int(data->stations.size()));
        data->stations.append(station);
    }

    for (const QJsonValue& value : root.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject object = value.toObject();
        Line line;
        line.uid = object.value(QStringLiteral("uid")).toString();
        line.name = object.value(QStringLiteral("name")).toString();
        // Text before the first '(': "113路(北站-南塔)" gives "113路"; a name with no '(' is kept whole.
        line.shortName = line.name.section(QLatin1Char('('), 0, 0);
        line.pairUid = object.value(QStringLiteral("pairUid")).toString();
        line.startTime = object.value(QStringLiteral("startTime")).toString();
        line.endTime = object.value(QStringLiteral("endTime")).toString();
        // Only the exact text "rail" sets it; any other kind, or a missing one, gives false.
        line.rail = object.value(QStringLiteral("kind")).toString() == QLatin1String("rail");
        if (line.uid.isEmpty() || line.name.isEmpty() || data->lineByUid.contains(line.uid))
            return fail(QStringLiteral("line %1 without a unique uid or name").arg(data->lines.size()));
        for (const QJsonValue& uid : object.value(QStringLiteral("stations")).toArray()) {
            // Resolved through the station index; a uid that is missing or not text finds -1.
            const int index = data->stationByUid.value(uid.toString(), -1);
            if (index < 0)
                return fail(QStringLiteral("line %1 names an unknown station").arg(line.name));
            line.stations.append(index);
        }
        for (const QJsonValue& point : object.value(QStringLiteral("course")).toArray()) {
            const QJsonArray pair = point.toArray();
            // Each course point is a two-number array, latitude first, in MapCoordinate's field
            // order.
            if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
                return fail(QStringLiteral("line %1 has a damaged course").arg(line.name));
            line.course.append({ pair[0].toDouble(), pair[1].toDouble() });
        }
        if (!placeStationsOnCourse(line, data->stations))
            return fail(QStringLiteral("line %1 needs two stations and a course").arg(line.name));
        // Taken before the append, so it is the index the line is about to get.
        const int lineIndex = int(data->lines.size());
        for (int stationIndex : std::as_const(line.stations)) {
            QList<int>& lines = data->stations[stationIndex].lines;
            // A line that visits a station twice is listed once in that station's lines.
            if (!lines.contains(lineIndex))
                lines.append(lineIndex);
        }
        data->lineByUid.insert(line.uid, lineIndex);
        data->lines.append(line);
    }

    for (const QJsonValue& value : root.value(QStringLiteral("places")).toArray()) {
        const QJsonObject object = value.toObject();
        Place place;
        place.name = object.value(QStringLiteral("name")).toString();
        place.address = object.value(QStringLiteral("address")).toString();
        const auto pt = coordinateOf(object);
        if (place.name.isEmpty() || !pt)
            return fail(QStringLiteral("place %1 incomplete").arg(data->places.size()));
        place.pt = *pt;
        data->places.append(place);
    }
    return data;
}

bool MapCityData::sharedAvailable()
{
    // After an attempt, the answer is whether data was loaded; before one, it only checks that the
    // resource exists, not that it parses.
    if (sharedTried())
        return sharedSlot() != nullptr;
    return QFile::exists(QStringLiteral(":/city/shenyang.json"));
}

std::shared_ptr<const MapCityData> MapCityData::shared()
{
    if (!sharedSlot() && !sharedTried()) {
        // Marked before reading, so a missing or damaged file is read and warned about once, and
        // later calls get null.
        sharedTried() = true;
        QString error;
        sharedSlot() = fromFile(QStringLiteral(":/city/shenyang.json"), &error);
        if (!sharedSlot())
            qWarning("map kit: no city data (%s)", qPrintable(error));
    }
    return sharedSlot();
}

void MapCityData::setShared(std::shared_ptr<const MapCityData> data)
{
    sharedSlot() = std::move(data);
    // Marks loading as tried, so shared() never replaces what a test set, even null.
    sharedTried() = true;
}

bool MapCityData::isCity(const QString& name) const
{
    // Matches the exact name or the name with the suffix 市, nothing else.
    return name == city || name == city + QStringLiteral("市");
}
