/*
 * Builds a polyline by copying the given points and finding their bounding rectangle in one pass.
 */
#include "platform/mapkit/MapPolyline.h"

#include <algorithm>

std::shared_ptr<MapPolyline> MapPolyline::polylineWithPoints(const MapPoint* points, qsizetype count)
{
    auto line = std::make_shared<MapPolyline>();
    // A null array or a count of zero or less gives an empty line with a default rectangle.
    if (!points || count <= 0)
        return line;
    line->linePoints = QList<MapPoint>(points, points + count);
    // The bounds start at the first point, so a single point gives a zero-size rectangle.
    double left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (qsizetype i = 1; i < count; ++i) {
        left = std::min(left, points[i].x);
        right = std::max(right, points[i].x);
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    line->bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
    return line;
}
