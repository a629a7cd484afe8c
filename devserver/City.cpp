/*
 * Loads the demo city from a JSON file and answers position questions about it. load() fills the
 * station, line and place lists and the uid-to-index hashes. It checks each station's uid against
 * the MD5 of its name and each line's stations against its course. It then measures every line's
 * course cumulatively in metres (courseAt) and records where each station falls on it (stationAt).
 * pointAt and stationIndexAt interpolate inside those lists, so they rely on load() having built
 * them in step with course and stations.
 */
#include "City.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMetresPerDegree = 111320.0;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Accepts exactly one colon, with hour 0–23 and minute 0–59, so "07:30" gives 450. On any failure
// *minutes is left untouched.
bool parseClock(const QString& text, int* minutes)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool okH = false, okM = false;
    const int h = parts[0].toInt(&okH), m = parts[1].toInt(&okM);
    if (!okH || !okM || h < 0 || h > 23 || m < 0 || m > 59)
        return false;
    *minutes = h * 60 + m;
    return true;
}

// A missing or non-numeric lat or lng reads as 0 instead of failing.
City::Point readPoint(const QJsonValue& lat, const QJsonValue& lng)
{
    return City::Point{ lat.toDouble(), lng.toDouble() };
}

} // namespace

QString City::Line::shortName() const
{
    // With no "(" the whole name is returned.
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    return paren < 0 ? name : name.left(paren);
}

City::Point City::Line::pointAt(double metres) const
{
    // An empty course yields a default Point (0, 0). Distances outside 0..length clamp to the
    // first or last course point.
    if (course.isEmpty())
        return {};
    if (metres <= 0)
        return course.first();
    if (metres >= length)
        return course.last();
    // upper_bound finds the first course point strictly beyond metres. courseAt[0] is 0 and metres
    // is positive here, so i is at least 1. Example: with courseAt {0, 100, 250} and metres 175, i
    // is 2 and f = 75 / 150 = 0.5, half-way between course points 1 and 2.
    const auto it = std::upper_bound(courseAt.begin(), courseAt.end(), metres);
    const qsizetype i = std::distance(courseAt.begin(), it); // courseAt[i-1] <= metres < courseAt[i]
    const double span = courseAt[i] - courseAt[i - 1];
    // Repeated course points give a span of 0, and f then falls back to 0 rather than dividing by
    // zero.
    const double f = span > 0 ? (metres - courseAt[i - 1]) / span : 0;
    return Point{ course[i - 1].lat + (course[i].lat - course[i - 1].lat) * f,
                  course[i - 1].lng + (course[i].lng - course[i - 1].lng) * f };
}

double City::Line::stationIndexAt(double metres) const
{
    // Example: with stationAt {0, 400, 1000} and metres 700, i is 2 and the result is 1 + 300 /
    // 600 = 1.5.
    if (stationAt.size() < 2 || metres <= 0)
        return 0;
    if (metres >= stationAt.last())
        return stationAt.size() - 1;
    const auto it = std::upper_bound(stationAt.begin(), stationAt.end(), metres);
    const qsizetype i = std::distance(stationAt.begin(), it);
    const double span = stationAt[i] - stationAt[i - 1];
    return (i - 1) + (span > 0 ? (metres - stationAt[i - 1]) / span : 0);
}

double City::distance(const Point& a, const Point& b)
{
    // Treats the area as flat. The latitude difference scales straight to metres, while the
    // longitude difference is shrunk by the cosine of the mean latitude. Example: 0.001° of
    // longitude at 60° latitude gives 111320 × 0.001 × 0.5 ≈ 55.7 m.
    const double dy = (a.lat - b.lat) * kMetresPerDegree;
    const double dx = (a.lng - b.lng) * kMetresPerDegree * std::cos((a.lat + b.lat) / 2 * kDegToRad);
    return std::sqrt(dx * dx + dy * dy);
}

QList<int> City::linesAt(int station) const
{
    QList<int> result;
    // A linear scan over every line. A line that lists the station twice still appears once.
    for (int i = 0; i < lineList.size(); ++i)
        if (lineList[i].stations.contains(station))
            result.append(i);
    return result;
}

bool City::load(const QString& path, QString* error)
{
    // Stores the message only when the caller passed an error pointer, and returns false so each
    // check can end load() in one statement.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject())
        return fail(QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString()));
    const QJsonObject root = doc.object();
    cityName = root.value(QStringLiteral("city")).toString();

    stationList.clear();
    stationByUid.clear();
    for (const QJsonValue& v : root.value(QStringLiteral("stations")).toArray()) {
        const QJsonObject o = v.toObject();
        Station s{ o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("name")).toString(),
                   readPoint(o.value(QStringLiteral("lat")), o.value(QStringLiteral("lng"))) };
        // The uid must equal the hex MD5 of the UTF-8 name. toHex produces lowercase, so an
        // uppercase uid in the file is rejected.
        const QString md5 = QString::fromLatin1(
            QCryptographicHash::hash(s.name.toUtf8(), QCryptographicHash::Md5).toHex());
        if (s.name.isEmpty() || s.uid != md5)
            return fail(QStringLiteral("station \"%1\": uid is not the MD5 of its name").arg(s.name));
        if (stationByUid.contains(s.uid))
            return fail(QStringLiteral("station \"%1\" appears twice").arg(s.name));
        // Lines refer to stations by this index into stationList, never by uid.
        stationByUid.insert(s.uid, int(stationList.size()));
        stationList.append(s);
    }

    lineList.clear();
    lineByUid.clear();
    for (const QJsonValue& v : root.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject o = v.toObject();
        Line line;
        line.uid = o.value(QStringLiteral("uid")).toString();
        line.name = o.value(QStringLiteral("name")).toString();
        line.pairUid = o.value(QStringLiteral("pairUid")).toString();
        if (line.uid.isEmpty() || lineByUid.contains(line.uid))
            return fail(QStringLiteral("line \"%1\": missing or repeated uid").arg(line.name));
        if (!parseClock(o.value(QStringLiteral("startTime")).toString(), &line.startMinute)
            || !parseClock(o.value(QStringLiteral("endTime")).toString(), &line.endMinute))
            return fail(QStringLiteral("line \"%1\": bad startTime or endTime").arg(line.name));
        for (const QJsonValue& s : o.value(QStringLiteral("stations")).toArray()) {
            // A line's stations must already be listed under "stations"; -1 marks an unknown uid.
            const int index = stationByUid.value(s.toString(), -1);
            if (index < 0)
                return fail(QStringLiteral("line \"%1\": unknown station %2").arg(line.name, s.toString()));
            line.stations.append(index);
        }
        for (const QJsonValue& p : o.value(QStringLiteral("course")).toArray()) {
            const QJsonArray pair = p.toArray();
            if (pair.size() != 2)
                return fail(QStringLiteral("line \"%1\": a course point is not [lat, lng]").arg(line.name));
            line.course.append(readPoint(pair[0], pair[1]));
        }
        if (line.stations.size() < 2 || line.course.size() < 2)
            return fail(QStringLiteral("line \"%1\": needs two stations and a course").arg(line.name));

        // courseAt starts at 0 and grows by each segment's length. It never decreases and ends at
        // length, which is the ordering upper_bound relies on in pointAt.
        double along = 0;
        for (qsizetype i = 0; i < line.course.size(); ++i) {
            if (i > 0)
                along += distance(line.course[i - 1], line.course[i]);
            line.courseAt.append(along);
        }
        line.length = along;
        // Each station lies on the course, in order: find its course point from where the last
        // one was found.
        qsizetype from = 0;
        for (int s : line.stations) {
            qsizetype found = -1;
            for (qsizetype i = from; i < line.course.size(); ++i) {
                // A station counts as on the course when a course point lies within 1 metre of it.
                // The first such point at or after from is taken.
                if (distance(line.course[i], stationList[s].pos) < 1.0) {
                    found = i;
                    break;
                }
            }
            if (found < 0)
                return fail(QStringLiteral("line \"%1\": station \"%2\" is not on its course in order")
                                .arg(line.name, stationList[s].name));
            line.stationAt.append(line.courseAt[found]);
            // Searching on from the next point keeps stationAt in driving order, and a station
            // earlier on the course than its predecessor fails the check.
            from = found + 1;
        }
        lineByUid.insert(line.uid, int(lineList.size()));
        lineList.append(line);
    }
    // Pair uids are checked only after every line is read, so a line may name a pair that appears
    // later in the file.
    for (const Line& line : lineList)
        if (!lineByUid.contains(line.pairUid))
            return fail(QStringLiteral("line \"%1\": pairUid names no line").arg(line.name));

    placeList.clear();
    // Places are taken as they are, with no checks.
    for (const QJsonValue& v : root.value(QStringLiteral("places")).toArray()) {
        const QJsonObject o = v.toObject();
        placeList.append(Place{ o.value(QStringLiteral("name")).toString(),
                                o.value(QStringLiteral("address")).toString(),
                                readPoint(o.value(QStringLiteral("lat")), o.value(QStringLiteral("lng"))) });
    }
    if (stationList.isEmpty() || lineList.isEmpty())
        return fail(QStringLiteral("%1 has no stations or no lines").arg(path));
    return true;
}
