/*
 * Works out where a marker's image is drawn on screen.
 */
#include "platform/mapkit/MapAnnotationView.h"

MapAnnotationView::MapAnnotationView(MapPointAnnotationPtr marker, const QString& identifier)
    : annotation(std::move(marker))
    , reuseIdentifier(identifier)
{
}

QSizeF MapAnnotationView::frameSize() const
{
    if (image.isNull())
        return {};
    // Pixels divided by the device pixel ratio: a 64×64 image at ratio 2 is 32×32 points.
    return QSizeF(image.size()) / image.devicePixelRatio();
}

QRectF MapAnnotationView::frameAt(const QPointF& point) const
{
    const QSizeF size = frameSize();
    // Centred on the point, then shifted: a 32×32 image with offset (0, -16) at (100, 100) gets
    // the frame (84, 68, 32, 32).
    return QRectF(point + centerOffset - QPointF(size.width() / 2, size.height() / 2), size);
}
