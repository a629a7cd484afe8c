/*
 * Supplies the map screen's marker and line views. Each RouteAnnotation type has one table row,
 * found by kindOf, giving its reuse identifier, its image and how that image is placed.
 * getRouteAnnotationView turns a marker into a reused or new view with that image, turned by the
 * marker's degree for the rotating kinds. Images are loaded once per path into a cache that lasts
 * for the whole process, and bundle images resolve through getMyBundlePath1.
 */
#include "screens/bus/RouteAnnotationViews.h"

#include "platform/mapkit/MapPolyline.h"
#include "platform/mapkit/MapPolylineView.h"
#include "platform/mapkit/MapView.h"
#include "screens/bus/RouteAnnotation.h"

#include <QDir>
#include <QHash>
#include <QPainter>

namespace {

// Indexed by RouteAnnotation::Type, so the rows must stay in the enum's order: row 4 is Direction
// and row 10 is ThirdBus.
const RouteAnnotationViews::Kind kinds[] = {
    { "start_node", "images/icon_nav_start.png", true, true, false },
    { "end_node", "images/icon_nav_end.png", true, true, false },
    { "bus_node", "images/icon_nav_bus.png", true, false, false },
    { "rail_node", "images/icon_nav_rail.png", true, false, false },
    { "route_node", "images/icon_direction.png", true, false, true },
    { "waypoint_node", "images/icon_nav_waypoint.png", true, false, true },
    { "bus_station", "icon_station", false, false, false },
    { "ic_mystation", "ic_mystation", false, false, false },
    { "first_bus", "first_bus", false, true, false },
    { "second_bus", "second_bus", false, true, false },
    { "third_bus", "third_bus", false, true, false },
};

QImage imageOf(const RouteAnnotationViews::Kind& kind)
{
    // Never emptied: each distinct path is loaded once, and a path that fails to load stays cached
    // as a null image.
    static QHash<QString, QImage> loaded;
    const QString path = kind.inBundle ? RouteAnnotationViews::getMyBundlePath1(QString::fromLatin1(kind.image))
                                       : QStringLiteral(":/images/%1.png").arg(QLatin1String(kind.image));
    auto found = loaded.find(path);
    if (found == loaded.end())
        found = loaded.insert(path, path.isNull() ? QImage() : QImage(path));
    return *found;
}

} // namespace

const RouteAnnotationViews::Kind* RouteAnnotationViews::kindOf(int type)
{
    if (type < 0 || type >= int(std::size(kinds)))
        return nullptr;
    return &kinds[type];
}

MapAnnotationViewPtr RouteAnnotationViews::getRouteAnnotationView(
    MapView* mapView, const MapPointAnnotationPtr& annotation)
{
    const auto marker = std::dynamic_pointer_cast<RouteAnnotation>(annotation);
    const Kind* kind = marker ? kindOf(marker->type()) : nullptr;
    if (!mapView || !kind)
        return nullptr;
    const QString identifier = QString::fromLatin1(kind->reuseIdentifier);
    MapAnnotationViewPtr view = mapView->dequeueReusableAnnotationViewWithIdentifier(identifier);

    // Rotating kinds share one identifier, but each marker has its own degree, so a reused view
    // gets a freshly turned image every time.
    if (kind->rotated) {
        if (view)
            view->setNeedsDisplay();
        else {
            view = std::make_shared<MapAnnotationView>(annotation, identifier);
            view->canShowCallout = true;
        }
        view->image = imageRotatedByDegrees(imageOf(*kind), marker->degree());
        view->annotation = annotation;
        return view;
    }
    if (view) {
        // A reused view keeps the image and offset it was made with.
        view->annotation = annotation;
        return view;
    }
    view = std::make_shared<MapAnnotationView>(annotation, identifier);
    view->image = imageOf(*kind);
    if (kind->standsOnPoint)
        view->centerOffset = QPointF(0, -view->frameSize().height() / 2);
    view->canShowCallout = true;
    return view;
}

MapOverlayViewPtr RouteAnnotationViews::viewForOverlay(MapView*, const MapOverlayPtr& overlay)
{
    const auto polyline = std::dynamic_pointer_cast<MapPolyline>(overlay);
    if (!polyline)
        return nullptr;
    auto view = std::make_shared<MapPolylineView>(polyline);
    view->fillColor = QColor::fromRgbF(0, 1, 1, 1.0);
    view->strokeColor = QColor::fromRgbF(0, 0, 1, 0.7);
    view->lineWidth = 6;
    return view;
}

QString RouteAnnotationViews::getMyBundlePath1(const QString& fileName)
{
    if (fileName.isNull())
        return QString();
    const QString bundle = QStringLiteral(":/mapapi.bundle");
    // Checked on every call, so when the bundle is absent every bundle path comes back null.
    if (!QDir(bundle).exists())
        return QString();
    return bundle + QLatin1Char('/') + fileName;
}

QImage RouteAnnotationViews::imageRotatedByDegrees(const QImage& image, double degrees)
{
    if (image.isNull())
        return QImage();
    const int w = image.width();
    const int h = image.height();
    // The canvas keeps the source's size, so the corners of a turn that is not a multiple of 180
    // are cut: a 20×40 image turned 90° spans 40 wide and 20 high, and it loses 10 pixels at each
    // end.
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(1);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // Widget coordinates grow downwards, so a positive turn here is clockwise on screen.
    painter.translate(w / 2.0, h / 2.0);
    painter.rotate(degrees);
    QImage source = image;
    // With both ratios at 1, the source is drawn at its pixel size onto a canvas of the same pixel
    // size.
    source.setDevicePixelRatio(1);
    painter.drawImage(QRectF(-w / 2.0, -h / 2.0, w, h), source);
    painter.end();
    return canvas;
}
