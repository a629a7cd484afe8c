#pragma once

#include "platform/mapkit/MapGeometry.h"

#include <QList>
#include <QString>

// Answer of a bus-line search: one direction of a line with its stations and course.
class MapBusLineResult {
public:
    struct BusStation {
        QString title;
        QString uid; // the station id
        MapCoordinate location;
    };
    // The course between two neighbouring stations; the steps in order make the whole course.
    struct BusStep {
        QList<MapPoint> points;
        int pointsCount() const { return int(points.size()); }
    };

    QString busLineName; // "113路(北站-南塔)"
    QString uid;
    QString startTime; // first departure, "05:30"
    QString endTime; // last departure, "21:30"
    QList<BusStation> busStations; // in driving order
    QList<BusStep> busSteps;
};
