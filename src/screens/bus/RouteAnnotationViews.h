#pragma once

#include "platform/mapkit/MapAnnotationView.h"
#include "platform/mapkit/MapOverlayView.h"

#include <QImage>
#include <QString>

class MapView;

// The map screen's marker table and line style: the view of each RouteAnnotation type, the map kit
// bundle's image paths, the image rotation and the polyline look. MapViewController answers the map
// view's viewForAnnotation and viewForOverlay with these.
class RouteAnnotationViews {
public:
    struct Kind {
        const char* reuseIdentifier;
        const char* image; // a bundle file ("images/icon_nav_start.png") or an application image name
        bool inBundle;
        bool standsOnPoint; // centre offset (0, -h/2): the image's bottom centre on the point
        bool rotated; // drawn turned by the marker's degree
    };
    // The row of a type, or null outside 0 to 10.
    static const Kind* kindOf(int type);

    // The marker's view: reused by identifier when the map has one waiting, otherwise made; none for
    // a marker that is not a RouteAnnotation or whose type is outside 0 to 10.
    static MapAnnotationViewPtr getRouteAnnotationView(MapView* mapView, const MapPointAnnotationPtr& annotation);
    // A polyline view (cyan fill, blue stroke at alpha 0.7, 6 wide) for a polyline; none otherwise.
    static MapOverlayViewPtr viewForOverlay(MapView* mapView, const MapOverlayPtr& overlay);

    // Full path of a file inside the map kit's resource bundle; null for a null name or a missing
    // bundle.
    static QString getMyBundlePath1(const QString& fileName);
    // A copy turned clockwise by degrees about its centre, on a canvas of the source's pixel size
    // (corners that leave it are cut), at scale 1.
    static QImage imageRotatedByDegrees(const QImage& image, double degrees);
};
