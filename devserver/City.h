#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The demo city as velto-devserver sees it: stations, lines with their course measured in metres,
// and named places (docs/city-format.md describes the file).
class City {
public:
    struct Point {
        double lat = 0;
        double lng = 0;
    };

    struct Station {
        QString uid;
        QString name;
        Point pos;
    };

    struct Line {
        QString uid;
        QString name;
        QString pairUid;
        int startMinute = 0; // first departure, minutes after midnight
        int endMinute = 0;   // last departure
        QList<int> stations; // indexes into stations(), in driving order
        QList<Point> course;
        QList<double> courseAt;   // distance along the course of each course point, metres
        QList<double> stationAt;  // distance along the course of each station of the line
        double length = 0;

        // The short name: the text before "(" ("113路").
        QString shortName() const;
        // Position at a distance along the course (clamped to the course).
        Point pointAt(double metres) const;
        // Fractional station index at a distance: 2.5 = half-way between stations 2 and 3.
        double stationIndexAt(double metres) const;
    };

    struct Place {
        QString name;
        QString address;
        Point pos;
    };

    // Reads and checks the file; on failure returns false and sets error.
    bool load(const QString& path, QString* error);

    const QString& name() const { return cityName; }
    const QList<Station>& stations() const { return stationList; }
    const QList<Line>& lines() const { return lineList; }
    const QList<Place>& places() const { return placeList; }

    int stationIndex(const QString& uid) const { return stationByUid.value(uid, -1); }
    int lineIndex(const QString& uid) const { return lineByUid.value(uid, -1); }
    // Indexes of the lines (directions) that stop at a station, in file order.
    QList<int> linesAt(int station) const;

    // Distance in metres between two points (equirectangular, accurate at city scale).
    static double distance(const Point& a, const Point& b);

private:
    QString cityName;
    QList<Station> stationList;
    QList<Line> lineList;
    QList<Place> placeList;
    QHash<QString, int> stationByUid;
    QHash<QString, int> lineByUid;
};
