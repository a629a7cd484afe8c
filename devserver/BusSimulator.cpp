/*
 * Computes bus positions for the demo city from the line geometry, a seed and a time alone, with
 * no state that changes after construction. The constructor derives each line's headway and phase
 * once from an MD5 hash of the line uid and seed. approaching then lists the trip numbers whose
 * buses lie between the first station and the asked one, drops departures outside service hours
 * through departs, and turns each remaining trip into distance, minutes and stations to go. Bus
 * ids are hashed from line and trip number, so a trip keeps its id from call to call.
 */
#include "BusSimulator.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace {

// Reads the first four digest bytes big-endian, so equal text and seed always give the same
// number.
quint32 hashOf(const QString& text, quint32 seed)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::number(seed) + ':' + text.toUtf8(),
                                                       QCryptographicHash::Md5);
    return (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16)
        | (quint32(quint8(digest[2])) << 8) | quint32(quint8(digest[3]));
}

// Wraps any time, negative ones included, into 0 up to 86400; for example -60 gives 86340.
double timeOfDay(double t)
{
    const double d = std::fmod(t, 86400.0);
    return d < 0 ? d + 86400.0 : d;
}

} // namespace

BusSimulator::BusSimulator(const City& city, quint32 seed, bool serviceHoursOnly)
    : city(city), seed(seed), serviceHoursOnly(serviceHoursOnly)
{
    for (const City::Line& line : city.lines()) {
        const quint32 h = hashOf(line.uid, seed);
        // h % 7 is 0 to 6, giving 6 to 12 minutes; h % 7 = 3 gives 540 s.
        const double headway = (6 + h % 7) * 60.0;
        lineHeadway.append(headway);
        // The phase uses h / 7 so it does not repeat the remainder that chose the headway; fmod
        // keeps it below the headway.
        linePhase.append(std::fmod(double(h / 7), headway));
    }
}

bool BusSimulator::departs(int line, double departure) const
{
    if (!serviceHoursOnly)
        return true;
    const City::Line& l = city.lines()[line];
    const double minute = timeOfDay(departure) / 60.0;
    // startMinute above endMinute means the span crosses midnight, e.g. 1320 to 60 runs 22:00 to
    // 01:00.
    if (l.startMinute <= l.endMinute)
        return minute >= l.startMinute && minute <= l.endMinute;
    return minute >= l.startMinute || minute <= l.endMinute; // service past midnight
}

bool BusSimulator::inService(int line, double t) const
{
    return departs(line, t);
}

QString BusSimulator::busIdOf(int line, qint64 trip) const
{
    const quint32 h = hashOf(city.lines()[line].uid + QLatin1Char('#') + QString::number(trip), seed);
    return QStringLiteral("辽A%1").arg(10000 + h % 90000);
}

QList<BusSimulator::Bus> BusSimulator::approaching(int line, int stop, double t, int count) const
{
    QList<Bus> buses;
    if (line < 0 || line >= city.lines().size())
        return buses;
    const City::Line& l = city.lines()[line];
    if (stop <= 0 || stop >= l.stations.size() || count <= 0)
        return buses;
    const double target = l.stationAt[stop];
    const double headway = lineHeadway[line], phase = linePhase[line];
    // Trips that left at most `target / speed` seconds ago are before the station, newest last.
    const qint64 newest = qint64(std::floor((t - phase) / headway));
    const qint64 oldest = qint64(std::ceil((t - phase - target / kSpeed) / headway));
    for (qint64 trip = newest; trip >= oldest; --trip) {
        const double departure = phase + trip * headway;
        const double along = (t - departure) * kSpeed;
        // A bus exactly at the target counts as arrived and is left out.
        if (along < 0 || along >= target || !departs(line, departure))
            continue;
        Bus bus;
        bus.busId = busIdOf(line, trip);
        bus.along = along;
        bus.distance = target - along;
        // e.g. 1333.3 m at 5.556 m/s is 240 s, so cost 4.
        bus.cost = int(std::lround(bus.distance / kSpeed / 60.0));
        const double p = l.stationIndexAt(along);
        // The small epsilon keeps a bus standing exactly on a station from counting that station
        // as still to go because of rounding.
        bus.num = stop - int(std::floor(p + 1e-9));
        bus.scale = (stop - p) / stop;
        bus.pos = l.pointAt(along);
        buses.append(bus);
    }
    // The loop visits newest trips first, which are the farthest from the station, so sorting puts
    // the nearest first before the cut to count.
    std::sort(buses.begin(), buses.end(), [](const Bus& a, const Bus& b) { return a.distance < b.distance; });
    if (buses.size() > count)
        buses.resize(count);
    return buses;
}
