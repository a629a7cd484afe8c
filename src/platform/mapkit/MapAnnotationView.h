#pragma once

#include "platform/mapkit/MapPointAnnotation.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

// How a marker looks: an image centred on the marker's point, moved by centerOffset (points; y grows
// down, so (0, -h/2) stands the image on the point). The map view draws it; views are reused by
// identifier once their marker is removed.
class MapAnnotationView {
public:
    MapAnnotationView(MapPointAnnotationPtr annotation, const QString& reuseIdentifier);

    MapPointAnnotationPtr annotation;
    QString reuseIdentifier;
    QImage image;
    QPointF centerOffset;
    bool canShowCallout = false;
    // The image is drawn with this opacity (1 opaque, 0 invisible).
    double alpha = 1.0;

    // The image's size in points (its device pixel ratio taken into account).
    QSizeF frameSize() const;
    // The view's frame around a point of the screen where the marker stands.
    QRectF frameAt(const QPointF& point) const;
    // Asks for the view to be drawn again (after its image changed).
    void setNeedsDisplay() { ++version; }
    int displayVersion() const { return version; }

private:
    int version = 0;
};

using MapAnnotationViewPtr = std::shared_ptr<MapAnnotationView>;
