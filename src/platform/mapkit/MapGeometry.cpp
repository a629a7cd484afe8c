/*
 * Converts between degrees and Web Mercator map points, and measures distances in metres on a
 * sphere of radius earthRadius.
 */
#include "platform/mapkit/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double earthRadius = 6378137.0;

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

MapPoint MapGeometry::mapPointForCoordinate(const MapCoordinate& coordinate)
{
    // Clamped so the logarithm stays finite: at ±90° the ratio inside it is infinite or 0.
    const double latitude = std::clamp(coordinate.latitude, -maxLatitude, maxLatitude);
    const double sinLat = std::sin(radians(latitude));
    const double x = (coordinate.longitude + 180.0) / 360.0 * worldSize;
    // The equator maps to y = worldSize/2, and north lies at smaller y.
    const double y = (0.5 - std::log((1 + sinLat) / (1 - sinLat)) / (4 * std::numbers::pi)) * worldSize;
    return { x, y };
}

MapCoordinate MapGeometry::coordinateForMapPoint(const MapPoint& point)
{
    const double longitude = point.x / worldSize * 360.0 - 180.0;
    const double n = std::numbers::pi * (1 - 2 * point.y / worldSize);
    // The inverse of the forward projection: y = 0 gives maxLatitude.
    const double latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return { latitude, longitude };
}

double MapGeometry::metersBetween(const MapCoordinate& a, const MapCoordinate& b)
{
    const double dLat = radians(b.latitude - a.latitude);
    const double dLng = radians(b.longitude - a.longitude);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(radians(a.latitude)) * std::cos(radians(b.latitude)) * std::sin(dLng / 2) * std::sin(dLng / 2);
    // Haversine formula; the min keeps rounding from pushing asin's argument past 1 for nearly
    // opposite points.
    return 2 * earthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double MapGeometry::gridMetersBetween(const MapCoordinate& a, const MapCoordinate& b)
{
    const double northSouth = radians(std::abs(b.latitude - a.latitude)) * earthRadius;
    // Shrunk by the cosine of the mean latitude: 0.01° north and 0.01° east at 60° give about 1113
    // m + 557 m.
    const double eastWest
        = radians(std::abs(b.longitude - a.longitude)) * earthRadius * std::cos(radians((a.latitude + b.latitude) / 2));
    return northSouth + eastWest;
}

double MapGeometry::metersPerMapPoint(double latitude)
{
    // At the equator, 2π·6378137 / 2^28 is about 0.149 m.
    return 2 * std::numbers::pi * earthRadius * std::cos(radians(latitude)) / worldSize;
}
