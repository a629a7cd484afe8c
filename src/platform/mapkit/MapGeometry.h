#pragma once

#include <QPointF>

// Positions on the map. Coordinates are WGS-84 style degrees; map points are Web Mercator
// positions on a square world of MapGeometry::worldSize points, x growing east and y growing south,
// so that a polyline can be drawn at any zoom level by scaling alone.

struct MapCoordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const MapCoordinate&) const = default;
};

struct MapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MapPoint&) const = default;
};

struct MapCoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const MapCoordinateSpan&) const = default;
};

// A region: its centre and its full height and width in degrees.
struct MapCoordinateRegion {
    MapCoordinate center;
    MapCoordinateSpan span;
    bool operator==(const MapCoordinateRegion&) const = default;
};

class MapGeometry {
public:
    // 2^28 map points around the world: about 0.15 m per point at the equator.
    static constexpr double worldSize = 268435456.0;
    // Latitudes beyond this do not exist on a Web Mercator map.
    static constexpr double maxLatitude = 85.0511287798;

    static MapPoint mapPointForCoordinate(const MapCoordinate& coordinate);
    static MapCoordinate coordinateForMapPoint(const MapPoint& point);

    // Great-circle distance in metres.
    static double metersBetween(const MapCoordinate& a, const MapCoordinate& b);
    // Walking distance in metres on a street grid running north-south and east-west: the north-south
    // and east-west legs added.
    static double gridMetersBetween(const MapCoordinate& a, const MapCoordinate& b);
    // Metres per map point at a latitude.
    static double metersPerMapPoint(double latitude);
};
