#pragma once

#include "platform/mapkit/MapGeometry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

// The city that the offline map kit knows: stations, lines with their courses, and named places, read
// from the city file (docs/city-format.md). Read once; shared read-only by the searches and the map
// view.
class MapCityData {
public:
    struct Station {
        QString uid;
        QString name;
        MapCoordinate pt;
        QList<int> lines; // indexes of the lines that stop here
    };
    struct Line {
        QString uid;
        QString name; // "113路(北站-南塔)"
        QString shortName; // "113路"
        QString pairUid;
        QString startTime;
        QString endTime;
        bool rail = false; // "kind": "rail" in the file
        QVector<int> stations; // station indexes in driving order
        QVector<MapCoordinate> course;
        QVector<int> stationCourseIndex; // where each station lies on the course
        QVector<double> stationMeters; // distance along the course from the first station
    };
    struct Place {
        QString name;
        QString address;
        MapCoordinate pt;
    };

    QString city;
    MapCoordinate center;
    QVector<Station> stations;
    QVector<Line> lines;
    QVector<Place> places;

    // Reads a city file; null with a reason in error when it cannot be used.
    static std::shared_ptr<const MapCityData> fromFile(const QString& path, QString* error = nullptr);
    static std::shared_ptr<const MapCityData> fromJson(const QByteArray& json, QString* error = nullptr);

    // The city the application runs with: ":/city/shenyang.json", read on first use (null when it is
    // missing or damaged; the searches then find nothing). Tests set their own.
    static std::shared_ptr<const MapCityData> shared();
    // Whether shared() has, or can read, the city data, without reading it (cheap at launch).
    static bool sharedAvailable();
    static void setShared(std::shared_ptr<const MapCityData> data);

    int stationIndexByUid(const QString& uid) const { return stationByUid.value(uid, -1); }
    int lineIndexByUid(const QString& uid) const { return lineByUid.value(uid, -1); }
    // Whether a city name is this city ("沈阳" and "沈阳市" both are).
    bool isCity(const QString& name) const;

private:
    QHash<QString, int> stationByUid;
    QHash<QString, int> lineByUid;
};
