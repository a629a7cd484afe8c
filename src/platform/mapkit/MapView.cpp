/*
 * Draws a pannable, zoomable map widget over the city data and answers mouse input on it. Streets,
 * stations and places are turned into map points once in setCityData and painted into a cached
 * base pixmap. Overlays, the user dot, markers, the selected marker's callout and the scale bar
 * are painted over that base on every paint. The view state is center and zoom: toScreen and
 * toMapPoint convert between map points and widget pixels, and moveTo is where programmatic
 * changes to both meet, either at once or through a 300 ms animation. Marker and overlay views
 * come from the delegate on first need and are cached per object.
 */
#include "platform/mapkit/MapView.h"

#include "config/AppConfig.h"
#include "platform/mapkit/MapPolylineView.h"
#include "util/Fonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A press held this long without turning into a drag fires onLongClick, and the release that
// follows is then not a tap.
constexpr int longPressMs = 500;
// Manhattan distance in pixels past which a press becomes a drag, e.g. 4 px right and 3 px down
// gives 7 > 6.
constexpr double dragThreshold = 6;
// In pixels; poiAt returns the nearest station or place within this distance of the tap.
constexpr double poiHitRadius = 12;
constexpr double stationZoom = 13; // stations drawn from this zoom on
constexpr double stationNameZoom = 15;
// Between this zoom and stationNameZoom only stations whose line list holds more than two entries
// get a name.
constexpr double transferNameZoom = 13.5; // names of stations served by several lines
constexpr double placeZoom = 13;

const QColor groundColor(0xEEF0E8);
const QColor streetCasing(0xD3D0C6);
const QColor streetColor(Qt::white);
const QColor stationBorder(0x3B7BBF);
const QColor stationText(0x335577);
const QColor placeColor(0xC9782E);
const QColor placeText(0x7A5A3A);
const QColor userColor(0x2D8CF0);

QPointF qPoint(const MapPoint& point)
{
    return { point.x, point.y };
}

QFont labelFont(int pixelSize, bool bold = false)
{
    return bold ? Fonts::boldSystemFontOfSize(pixelSize) : Fonts::systemFontOfSize(pixelSize);
}

// The plain pin of a marker without a view of its own: 18 x 26, standing on its point.
QRectF defaultPinFrame(const QPointF& point)
{
    // 18 px wide centred on the point, 26 px tall with its bottom edge on it: point (100, 200)
    // gives x 91 to 109, y 174 to 200.
    return QRectF(point.x() - 9, point.y() - 26, 18, 26);
}

} // namespace

MapView::MapView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    // An invalid frame, such as a default QRect, leaves the geometry to the parent's layout.
    if (frame.isValid())
        setGeometry(frame);
    // paintBase fills every pixel with the ground colour, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCityData(MapCityData::shared());
    // Without city data the start centre comes from the app configuration.
    const MapCoordinate start = city ? city->center
                                     : MapCoordinate { AppConfig::number(QStringLiteral("city/centerLat")),
                                           AppConfig::number(QStringLiteral("city/centerLng")) };
    center = MapGeometry::mapPointForCoordinate(start);

    longPressTimer.setSingleShot(true);
    longPressTimer.setInterval(longPressMs);
    connect(&longPressTimer, &QTimer::timeout, this, [this] {
        // The timer can still fire after a release or once a drag has begun; it then does nothing.
        if (!pressed || dragging)
            return;
        // Marks the press as used so mouseReleaseEvent does not also treat it as a tap.
        pressConsumed = true;
        if (delegate)
            delegate->onLongClick(this, convertPoint(pressPoint));
    });

    // The animation runs a value from 0 to 1; each step mixes the from and to snapshots that
    // moveTo took.
    animation.setDuration(300);
    animation.setEasingCurve(QEasingCurve::InOutQuad);
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    connect(&animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Linear mix, e.g. at t = 0.5 a move from zoom 12 to 14 shows zoom 13.
        const double t = value.toDouble();
        center = { animationFromCenter.x + (animationToCenter.x - animationFromCenter.x) * t,
            animationFromCenter.y + (animationToCenter.y - animationFromCenter.y) * t };
        zoom = animationFromZoom + (animationToZoom - animationFromZoom) * t;
        changed();
    });
}

MapView::~MapView() = default;

void MapView::setCityData(std::shared_ptr<const MapCityData> data)
{
    // New data replaces all cached points; stationPoints and placePoints keep the index of their
    // station or place, which paintBase and poiAt rely on.
    city = std::move(data);
    streetSegments.clear();
    stationPoints.clear();
    placePoints.clear();
    if (city) {
        // Both directions of a line, and lines sharing a street, run over the same pieces: draw each once.
        QSet<QPair<QPair<qint64, qint64>, QPair<qint64, qint64>>> seen;
        for (const MapCityData::Line& line : city->lines) {
            for (qsizetype i = 1; i < line.course.size(); ++i) {
                const QPointF a = qPoint(MapGeometry::mapPointForCoordinate(line.course[i - 1]));
                const QPointF b = qPoint(MapGeometry::mapPointForCoordinate(line.course[i]));
                auto key = [](const QPointF& p) { return qMakePair(qRound64(p.x()), qRound64(p.y())); };
                auto piece = key(a) < key(b) ? qMakePair(key(a), key(b)) : qMakePair(key(b), key(a));
                if (seen.contains(piece))
                    continue;
                seen.insert(piece);
                streetSegments.append(QLineF(a, b));
            }
        }
        for (const MapCityData::Station& station : city->stations)
            stationPoints.append(qPoint(MapGeometry::mapPointForCoordinate(station.pt)));
        for (const MapCityData::Place& place : city->places)
            placePoints.append(qPoint(MapGeometry::mapPointForCoordinate(place.pt)));
    }
    // -1 makes the cache check in paintBase fail, so the next paint redraws the base from the new
    // data.
    baseZoom = -1;
    update();
}

double MapView::pixelsPerMapPoint() const
{
    // At this scale worldSize map points span 256 · 2^zoom pixels; each zoom step doubles it.
    return 256.0 * std::exp2(zoom) / MapGeometry::worldSize;
}

QPointF MapView::toScreen(const MapPoint& point) const
{
    const double scale = pixelsPerMapPoint();
    // The centre sits at the widget's middle, and a point d map units from it lies d · scale
    // pixels away.
    return { (point.x - center.x) * scale + width() / 2.0, (point.y - center.y) * scale + height() / 2.0 };
}

MapPoint MapView::toMapPoint(const QPointF& point) const
{
    const double scale = pixelsPerMapPoint();
    // The exact inverse of toScreen at the same centre and zoom.
    return { center.x + (point.x() - width() / 2.0) / scale, center.y + (point.y() - height() / 2.0) / scale };
}

QPointF MapView::convertCoordinate(const MapCoordinate& coordinate) const
{
    return toScreen(MapGeometry::mapPointForCoordinate(coordinate));
}

MapCoordinate MapView::convertPoint(const QPointF& point) const
{
    return MapGeometry::coordinateForMapPoint(toMapPoint(point));
}

void MapView::changed()
{
    update();
}

void MapView::setZoomLevel(double level)
{
    // Keeps the centre and applies the clamped zoom at once.
    moveTo(center, level, false);
}

MapCoordinate MapView::centerCoordinate() const
{
    return MapGeometry::coordinateForMapPoint(center);
}

void MapView::setCenterCoordinate(const MapCoordinate& coordinate, bool animated)
{
    moveTo(MapGeometry::mapPointForCoordinate(coordinate), zoom, animated);
}

void MapView::moveTo(const MapPoint& target, double level, bool animated)
{
    const double clamped = std::clamp(level, minZoomLevel, maxZoomLevel);
    // A running animation is stopped first so its later steps cannot overwrite the new state.
    animation.stop();
    // Before viewWillAppear, or when not animated, the change is made at once.
    if (!animated || !appeared) {
        center = target;
        zoom = clamped;
        changed();
        return;
    }
    animationFromCenter = center;
    animationFromZoom = zoom;
    animationToCenter = target;
    animationToZoom = clamped;
    animation.start();
}

void MapView::zoomAround(const QPointF& anchor, double level, bool animated)
{
    const double clamped = std::clamp(level, minZoomLevel, maxZoomLevel);
    // Keeps the map point under the anchor at the same pixel: with the anchor 100 px right of the
    // middle and a new scale of 2 pixels per map point, the new centre is that point's x minus 50.
    const MapPoint fixed = toMapPoint(anchor);
    const double scale = 256.0 * std::exp2(clamped) / MapGeometry::worldSize;
    const MapPoint target { fixed.x - (anchor.x() - width() / 2.0) / scale,
        fixed.y - (anchor.y() - height() / 2.0) / scale };
    moveTo(target, clamped, animated);
}

MapCoordinateRegion MapView::region() const
{
    // The span is taken from the widget's corner coordinates, top minus bottom and right minus
    // left.
    const MapCoordinate topLeft = convertPoint(QPointF(0, 0));
    const MapCoordinate bottomRight = convertPoint(QPointF(width(), height()));
    return { centerCoordinate(),
        { topLeft.latitude - bottomRight.latitude, bottomRight.longitude - topLeft.longitude } };
}

namespace {

// A region as a rectangle of map points.
QRectF mapRectOf(const MapCoordinateRegion& region)
{
    // Corners are the centre plus and minus half the spans; normalized() gives a rectangle of
    // positive size whichever way the map's y axis runs.
    const MapPoint topLeft
        = MapGeometry::mapPointForCoordinate({ region.center.latitude + region.span.latitudeDelta / 2,
            region.center.longitude - region.span.longitudeDelta / 2 });
    const MapPoint bottomRight
        = MapGeometry::mapPointForCoordinate({ region.center.latitude - region.span.latitudeDelta / 2,
            region.center.longitude + region.span.longitudeDelta / 2 });
    return QRectF(qPoint(topLeft), qPoint(bottomRight)).normalized();
}

} // namespace

MapCoordinateRegion MapView::regionThatFits(const MapCoordinateRegion& wanted) const
{
    const QRectF rect = mapRectOf(wanted);
    // A widget not yet laid out is treated as 320 x 480 pixels.
    const double viewWidth = width() > 0 ? width() : 320;
    const double viewHeight = height() > 0 ? height() : 480;
    double w = rect.width();
    double h = rect.height();
    // The rectangle is widened on its short side to the view's shape: a 100 x 100 rectangle in a
    // 320 x 480 view has w/h = 1 ≥ 0.667, so h becomes 100 · 480 / 320 = 150. A rectangle of zero
    // width or height takes its width from its height.
    if (w <= 0 || h <= 0 || w / h < viewWidth / viewHeight)
        w = h * viewWidth / viewHeight;
    else
        h = w * viewHeight / viewWidth;
    const MapPoint middle = MapGeometry::mapPointForCoordinate(wanted.center);
    const MapCoordinate topLeft = MapGeometry::coordinateForMapPoint({ middle.x - w / 2, middle.y - h / 2 });
    const MapCoordinate bottomRight = MapGeometry::coordinateForMapPoint({ middle.x + w / 2, middle.y + h / 2 });
    return { wanted.center,
        { topLeft.latitude - bottomRight.latitude, bottomRight.longitude - topLeft.longitude } };
}

void MapView::setRegion(const MapCoordinateRegion& wanted, bool animated)
{
    const QRectF rect = mapRectOf(wanted);
    const double viewWidth = width() > 0 ? width() : 320;
    const double viewHeight = height() > 0 ? height() : 480;
    // A region of a single point is shown at the closest zoom.
    double level = maxZoomLevel;
    if (rect.width() > 0 || rect.height() > 0) {
        // The smaller of the two fitting scales makes both sides fit; a side of zero size is left
        // out of the choice through 1e300.
        const double scale = std::min(rect.width() > 0 ? viewWidth / rect.width() : 1e300,
            rect.height() > 0 ? viewHeight / rect.height() : 1e300);
        // Inverse of pixelsPerMapPoint: the zoom at which one map point covers scale pixels;
        // moveTo clamps it to the allowed range.
        level = std::log2(scale * MapGeometry::worldSize / 256.0);
    }
    moveTo(MapGeometry::mapPointForCoordinate(wanted.center), level, animated);
}

void MapView::addAnnotation(const MapPointAnnotationPtr& annotation)
{
    // Null or already listed markers are ignored; list order is drawing order, later ones on top.
    if (!annotation || annotationList.contains(annotation))
        return;
    annotationList.append(annotation);
    update();
}

void MapView::addAnnotations(const QList<MapPointAnnotationPtr>& list)
{
    for (const auto& annotation : list)
        addAnnotation(annotation);
}

void MapView::removeAnnotation(const MapPointAnnotationPtr& annotation)
{
    // Only a listed marker is removed, and a selection on it is cleared.
    if (!annotation || !annotationList.removeOne(annotation))
        return;
    if (selected == annotation)
        selected.reset();
    // Its view is detached from it and, when it has a reuse identifier, kept in the pool that
    // dequeueReusableAnnotationViewWithIdentifier draws from; a view without one is dropped.
    if (MapAnnotationViewPtr view = annotationViews.take(annotation.get())) {
        view->annotation.reset();
        if (!view->reuseIdentifier.isEmpty())
            reusableViews[view->reuseIdentifier].append(view);
    }
    update();
}

void MapView::removeAnnotations(const QList<MapPointAnnotationPtr>& list)
{
    for (const auto& annotation : list)
        removeAnnotation(annotation);
}

void MapView::addOverlay(const MapOverlayPtr& overlay)
{
    if (!overlay || overlayList.contains(overlay))
        return;
    overlayList.append(overlay);
    update();
}

void MapView::removeOverlay(const MapOverlayPtr& overlay)
{
    if (overlayList.removeOne(overlay)) {
        // The cached view goes too, so adding the overlay again asks the delegate afresh.
        overlayViews.remove(overlay.get());
        update();
    }
}

void MapView::removeOverlays(const QList<MapOverlayPtr>& list)
{
    for (const auto& overlay : list)
        removeOverlay(overlay);
}

MapAnnotationViewPtr MapView::dequeueReusableAnnotationViewWithIdentifier(const QString& identifier)
{
    auto found = reusableViews.find(identifier);
    if (found == reusableViews.end() || found->isEmpty())
        return nullptr;
    // Last in, first out: the view removed most recently is handed out first.
    return found->takeLast();
}

MapAnnotationViewPtr MapView::viewForAnnotation(const MapPointAnnotationPtr& annotation)
{
    if (!annotation)
        return nullptr;
    // Views are cached by the marker's raw pointer and asked of the delegate only for listed
    // markers; a null answer is not cached, so the delegate is asked again on the next paint.
    if (MapAnnotationViewPtr view = annotationViews.value(annotation.get()))
        return view;
    if (!delegate || !annotationList.contains(annotation))
        return nullptr;
    MapAnnotationViewPtr view = delegate->viewForAnnotation(this, annotation);
    if (view) {
        view->annotation = annotation;
        annotationViews.insert(annotation.get(), view);
    }
    return view;
}

MapOverlayViewPtr MapView::overlayViewFor(const MapOverlayPtr& overlay)
{
    if (MapOverlayViewPtr view = overlayViews.value(overlay.get()))
        return view;
    if (!delegate)
        return nullptr;
    // A view the delegate returns is cached under the overlay's raw pointer; a null answer is not,
    // and paintOverlays asks again on every paint.
    MapOverlayViewPtr view = delegate->viewForOverlay(this, overlay);
    if (view)
        overlayViews.insert(overlay.get(), view);
    return view;
}

void MapView::selectAnnotation(const MapPointAnnotationPtr& annotation)
{
    // Selecting a marker that is not listed clears the selection instead.
    selected = annotationList.contains(annotation) ? annotation : nullptr;
    update();
}

void MapView::deselectAnnotation()
{
    if (selected) {
        selected.reset();
        update();
    }
}

void MapView::setShowsUserLocation(bool shows)
{
    showsUser = shows;
    update();
}

void MapView::updateLocationData(const MapUserLocation& location)
{
    user = location;
    // Tracking mode 1 re-centres on every update that has a fix, animated once the view has
    // appeared.
    if (trackingMode == 1 && user.hasFix())
        setCenterCoordinate(user.coordinate, true);
    update();
}

void MapView::viewWillAppear()
{
    appeared = true;
}

void MapView::viewWillDisappear()
{
    appeared = false;
    // A move in progress is finished at its target rather than left halfway, and any pending long
    // press is cancelled.
    if (animation.state() == QAbstractAnimation::Running) {
        animation.stop();
        center = animationToCenter;
        zoom = animationToZoom;
    }
    longPressTimer.stop();
    pressed = false;
}

QPair<int, double> MapView::scaleBar() const
{
    // Picks the largest step whose bar is at most 90 px; when even 5 m is longer, 5 m is kept. At
    // 2 m per pixel, 100 m gives 50 px and 200 m gives 100 px, so the bar is 100 m at 50 px.
    static const int steps[] = { 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000,
        500000, 1000000, 2000000 };
    const double metersPerPixel = MapGeometry::metersPerMapPoint(centerCoordinate().latitude) / pixelsPerMapPoint();
    QPair<int, double> best { steps[0], steps[0] / metersPerPixel };
    for (int meters : steps) {
        const double pixels = meters / metersPerPixel;
        if (pixels > 90)
            break;
        best = { meters, pixels };
    }
    return best;
}

void MapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size forces the base to be redrawn.
    baseZoom = -1;
}

void MapView::paintEvent(QPaintEvent*)
{
    // Later layers cover earlier ones: markers over the user dot, the callout over markers, the
    // scale bar on top.
    QPainter painter(this);
    paintBase(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOverlays(painter);
    paintUser(painter);
    paintMarkers(painter);
    paintCallout(painter);
    paintScale(painter);
}

void MapView::paintBase(QPainter& target)
{
    const qreal ratio = devicePixelRatioF();
    // The cached base is reused only while zoom, centre and pixel size are unchanged; every drag
    // step or animation frame redraws it.
    if (baseZoom == zoom && baseCenter == center && baseCache.size() == size() * ratio) {
        target.drawPixmap(0, 0, baseCache);
        return;
    }
    // The pixmap is sized in device pixels so the base stays sharp on high-density screens.
    baseCache = QPixmap(size() * ratio);
    baseCache.setDevicePixelRatio(ratio);
    baseCache.fill(groundColor);
    baseCenter = center;
    baseZoom = zoom;

    QPainter painter(&baseCache);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = pixelsPerMapPoint();
    // A 20 px margin lets shapes just outside the edge still draw their visible parts.
    const QRectF visible = QRectF(rect()).adjusted(-20, -20, 20, 20);
    // Applied right to left: shift so the centre is the origin, scale to pixels, then move to the
    // widget's middle, as toScreen does.
    const QTransform toView = QTransform::fromTranslate(width() / 2.0, height() / 2.0)
                                  .scale(scale, scale)
                                  .translate(-center.x, -center.y);

    // Streets: a light casing under a white road, wider as the map zooms in.
    QVector<QLineF> streets;
    streets.reserve(streetSegments.size());
    for (const QLineF& segment : std::as_const(streetSegments)) {
        // A piece is kept when its bounding box meets the visible area or its start lies inside.
        const QLineF onScreen = toView.map(segment);
        if (QRectF(onScreen.p1(), onScreen.p2()).normalized().intersects(visible)
            || visible.contains(onScreen.p1()))
            streets.append(onScreen);
    }
    // 7 px at zoom 16, halving per level out and doubling per level in, within 1.5 to 16: zoom 14
    // gives 1.75, zoom 13 gives 0.875 and so 1.5.
    const double roadWidth = std::clamp(7.0 * std::exp2(zoom - 16), 1.5, 16.0);
    // The casing is 2 px wider and drawn first, leaving a 1 px edge on each side of the white
    // road.
    painter.setPen(QPen(streetCasing, roadWidth + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLines(streets);
    painter.setPen(QPen(streetColor, roadWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLines(streets);

    QList<QRectF> labels; // text already placed; a label that would overlap one is left out
    // A label's box starts 6 px right of its dot, centred on it vertically; the first label placed
    // wins, so place names, drawn before station names, take precedence where they overlap.
    auto placeLabel = [&](const QPointF& at, const QString& text, const QFont& font, const QColor& color) {
        const QFontMetricsF metrics(font);
        const QRectF box(at.x() + 6, at.y() - metrics.height() / 2, metrics.horizontalAdvance(text), metrics.height());
        for (const QRectF& other : std::as_const(labels))
            if (other.intersects(box))
                return;
        labels.append(box);
        painter.setFont(font);
        painter.setPen(QPen(QColor(255, 255, 255, 210), 3));
        QPainterPath path;
        path.addText(box.left(), box.top() + metrics.ascent(), font, text);
        // A translucent white outline under the filled text keeps it readable over roads.
        painter.strokePath(path, QPen(QColor(255, 255, 255, 200), 3));
        painter.fillPath(path, color);
    };

    if (city && zoom >= placeZoom) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(placeColor);
        for (qsizetype i = 0; i < placePoints.size(); ++i) {
            const QPointF at = toView.map(placePoints[i]);
            if (!visible.contains(at))
                continue;
            painter.drawEllipse(at, 4, 4);
            placeLabel(at, city->places[i].name, labelFont(11), placeText);
        }
    }
    if (city && zoom >= stationZoom) {
        const double radius = zoom >= stationNameZoom ? 4 : 2.5;
        for (qsizetype i = 0; i < stationPoints.size(); ++i) {
            const QPointF at = toView.map(stationPoints[i]);
            if (!visible.contains(at))
                continue;
            painter.setPen(QPen(stationBorder, 1.5));
            painter.setBrush(Qt::white);
            painter.drawEllipse(at, radius, radius);
            if (zoom >= stationNameZoom || (zoom >= transferNameZoom && city->stations[i].lines.size() > 2))
                placeLabel(at, city->stations[i].name, labelFont(10), stationText);
        }
    }
    painter.end();
    target.drawPixmap(0, 0, baseCache);
}

void MapView::paintOverlays(QPainter& painter)
{
    const double scale = pixelsPerMapPoint();
    // The visible area in map points, with the same 20 px margin converted to map units.
    const QRectF visible(toMapPoint(QPointF(-20, -20)).x, toMapPoint(QPointF(-20, -20)).y, (width() + 40) / scale,
        (height() + 40) / scale);
    for (const MapOverlayPtr& overlay : overlayList) {
        auto view = std::dynamic_pointer_cast<MapPolylineView>(overlayViewFor(overlay));
        // Only polyline views with at least two points are drawn; any other view is skipped.
        if (!view || !view->polyline || view->polyline->pointCount() < 2)
            continue;
        // An overlay whose bounds miss the view is skipped whole.
        if (!view->polyline->boundingMapRect().adjusted(-1, -1, 1, 1).intersects(visible))
            continue;
        const QList<MapPoint>& points = view->polyline->points();
        // Only the runs of the line that cross the view are stroked, and in them points closer than two
        // pixels to the last one kept are left out: they change nothing a rider can see but cost
        // stroking time.
        const double dx = width() / 2.0 - center.x * scale;
        const double dy = height() / 2.0 - center.y * scale;
        // The clip is widened by the line width so thick strokes at the edges are not cut short.
        const double margin = view->lineWidth + 2;
        const QRectF clip = QRectF(rect()).adjusted(-margin, -margin, margin, margin);
        QList<QPolygonF> runs;
        QPointF previous;
        bool previousInside = false;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QPointF at(points[i].x * scale + dx, points[i].y * scale + dy);
            const bool inside = clip.contains(at);
            // A segment counts when either end is inside or its bounding box meets the clip.
            const bool segmentVisible
                = i > 0 && (inside || previousInside || QRectF(previous, at).normalized().intersects(clip));
            if (segmentVisible) {
                // A new run starts at the previous point, so a segment entering from outside is
                // drawn from its true start.
                if (runs.isEmpty() || runs.last().isEmpty())
                    runs.append(QPolygonF { previous });
                QPolygonF& run = runs.last();
                // A point is kept when it lies at least 2 px (Manhattan) from the run's last
                // point, is the final point, or lies outside the clip so the leaving segment stays
                // exact; with points 1 px apart, about every second one is kept.
                if ((at - run.last()).manhattanLength() >= 2.0 || i + 1 == points.size() || !inside)
                    run.append(at);
            } else if (!runs.isEmpty() && !runs.last().isEmpty()) {
                // An empty run ends the current one, so the next visible stretch is not joined to
                // it across the hidden part.
                runs.append(QPolygonF());
            }
            previous = at;
            previousInside = inside;
        }
        const QPen stroke(view->strokeColor, view->lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        const QPen core(
            view->fillColor, std::max(1.0, view->lineWidth / 3), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        for (const QPolygonF& run : std::as_const(runs)) {
            // Runs of one point and the trailing empty run draw nothing.
            if (run.size() < 2)
                continue;
            painter.setPen(stroke);
            painter.drawPolyline(run);
            // A core line one third of the width, at least 1 px, is drawn over the stroke only
            // when the fill colour is not fully transparent.
            if (view->fillColor.alpha() > 0) {
                painter.setPen(core);
                painter.drawPolyline(run);
            }
        }
    }
}

void MapView::paintUser(QPainter& painter)
{
    if (!showsUser || !user.hasFix())
        return;
    const QPointF at = convertCoordinate(user.coordinate);
    if (user.horizontalAccuracy > 0) {
        const double metersPerPixel
            = MapGeometry::metersPerMapPoint(user.coordinate.latitude) / pixelsPerMapPoint();
        // Accuracy in metres over metres per pixel: 50 m at 2 m per pixel is a 25 px halo; halos
        // of 8 px or less are not drawn.
        const double radius = user.horizontalAccuracy / metersPerPixel;
        if (radius > 8) {
            QColor halo = userColor;
            halo.setAlpha(40);
            painter.setPen(QPen(userColor.lighter(130), 1));
            painter.setBrush(halo);
            painter.drawEllipse(at, radius, radius);
        }
    }
    painter.setPen(QPen(Qt::white, 2.5));
    painter.setBrush(userColor);
    painter.drawEllipse(at, 7, 7);
}

void MapView::paintMarkers(QPainter& painter)
{
    const QRectF visible = QRectF(rect()).adjusted(-64, -64, 64, 64);
    // viewForAnnotation may call the delegate, which may change the list while it is being walked.
    const QList<MapPointAnnotationPtr> list = annotationList; // a delegate may add markers meanwhile
    auto draw = [&](const MapPointAnnotationPtr& annotation) {
        const QPointF at = convertCoordinate(annotation->coordinate);
        if (!visible.contains(at))
            return;
        const MapAnnotationViewPtr view = viewForAnnotation(annotation);
        if (view && !view->image.isNull()) {
            // On whole pixels the image is copied, not resampled.
            const QRectF frame = view->frameAt(at);
            painter.setOpacity(std::clamp(view->alpha, 0.0, 1.0));
            // The image's top-left is rounded so it is copied, not resampled.
            painter.drawImage(QPointF(std::round(frame.left()), std::round(frame.top())), view->image);
            painter.setOpacity(1.0);
            return;
        }
        if (view)
            return; // a view without an image shows nothing
        const QRectF pin = defaultPinFrame(at);
        painter.setPen(QPen(QColor(0x9E1B12), 1.5));
        painter.drawLine(QPointF(at.x(), pin.top() + 14), at);
        painter.setBrush(QColor(0xE0452B));
        painter.drawEllipse(QRectF(pin.left(), pin.top(), 18, 18));
    };
    // The selected marker is drawn last so it sits on top.
    for (const MapPointAnnotationPtr& annotation : list)
        if (annotation != selected)
            draw(annotation);
    if (selected)
        draw(selected);
}

void MapView::paintCallout(QPainter& painter)
{
    if (!selected || selected->title.isEmpty())
        return;
    const MapAnnotationViewPtr view = annotationViews.value(selected.get());
    // A view may refuse callouts; a marker without a view uses the plain pin's frame.
    if (view && !view->canShowCallout)
        return;
    const QPointF at = convertCoordinate(selected->coordinate);
    const QRectF marker = view ? view->frameAt(at) : defaultPinFrame(at);
    const QFont font = labelFont(13);
    const QFontMetricsF metrics(font);
    // Text wraps at the widget width less 20 px (at least 80) less 16 px padding; the bubble sits
    // 8 px above the marker top and is kept 4 px inside the left and right edges.
    const double maxWidth = std::max(80.0, width() - 20.0);
    const QRectF textBox = metrics.boundingRect(QRectF(0, 0, maxWidth - 16, 1000), Qt::TextWordWrap, selected->title);
    QRectF bubble(0, 0, textBox.width() + 16, textBox.height() + 12);
    bubble.moveCenter(QPointF(marker.center().x(), marker.top() - 8 - bubble.height() / 2));
    bubble.moveLeft(std::clamp(bubble.left(), 4.0, std::max(4.0, width() - bubble.width() - 4)));

    QPainterPath path;
    path.addRoundedRect(bubble, 6, 6);
    QPolygonF pointer;
    // The pointer's tip is kept 10 px inside the bubble's corners; simplified() merges it with the
    // rounded rectangle so the outline is one path.
    const double tip = std::clamp(marker.center().x(), bubble.left() + 10, bubble.right() - 10);
    pointer << QPointF(tip - 7, bubble.bottom() - 1) << QPointF(tip, marker.top() - 1)
            << QPointF(tip + 7, bubble.bottom() - 1);
    path.addPolygon(pointer);
    path = path.simplified();
    painter.setPen(QPen(QColor(0xB8B8B8), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    painter.setPen(QColor(0x333333));
    painter.setFont(font);
    painter.drawText(bubble.adjusted(8, 6, -8, -6), Qt::TextWordWrap | Qt::AlignCenter, selected->title);
}

void MapView::paintScale(QPainter& painter)
{
    const auto [meters, pixels] = scaleBar();
    // 1000 m and more is shown in kilometres by integer division: 2000 gives "2公里".
    const QString text
        = meters >= 1000 ? QStringLiteral("%1公里").arg(meters / 1000) : QStringLiteral("%1米").arg(meters);
    const QPointF origin(10, height() - 12);
    painter.setPen(QPen(QColor(0x444444), 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(origin, origin + QPointF(pixels, 0));
    painter.drawLine(origin, origin - QPointF(0, 5));
    painter.drawLine(origin + QPointF(pixels, 0), origin + QPointF(pixels, -5));
    painter.setFont(labelFont(11));
    painter.drawText(QPointF(origin.x() + 3, origin.y() - 5), text);
}

std::optional<MapPoi> MapView::poiAt(const QPointF& point) const
{
    if (!city)
        return std::nullopt;
    std::optional<MapPoi> best;
    // The best distance starts at the hit radius and shrinks with each nearer candidate; with <=,
    // a later one at equal distance wins, so places beat stations at a tie.
    double bestDistance = poiHitRadius;
    auto consider = [&](const QPointF& mapPoint, const QString& text, const MapCoordinate& pt, const QString& uid) {
        // Station and place points are map points stored as QPointF.
        const QPointF at = toScreen({ mapPoint.x(), mapPoint.y() });
        const double distance = QLineF(at, point).length();
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = MapPoi { text, pt, uid };
        }
    };
    if (zoom >= stationZoom)
        for (qsizetype i = 0; i < stationPoints.size(); ++i)
            consider(stationPoints[i], city->stations[i].name, city->stations[i].pt, city->stations[i].uid);
    if (zoom >= placeZoom)
        for (qsizetype i = 0; i < placePoints.size(); ++i)
            consider(placePoints[i], city->places[i].name, city->places[i].pt, QString());
    return best;
}

MapPointAnnotationPtr MapView::annotationAt(const QPointF& point)
{
    auto hit = [&](const MapPointAnnotationPtr& annotation) {
        const QPointF at = convertCoordinate(annotation->coordinate);
        const MapAnnotationViewPtr view = viewForAnnotation(annotation);
        const QRectF frame = view ? view->frameAt(at) : defaultPinFrame(at);
        return frame.adjusted(-4, -4, 4, 4).contains(point);
    };
    // The selected marker is tried first, then the rest from last added, drawn on top, to first;
    // each hit area is its frame grown by 4 px.
    if (selected && hit(selected))
        return selected;
    const QList<MapPointAnnotationPtr> list = annotationList;
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (hit(*it))
            return *it;
    return nullptr;
}

void MapView::tapped(const QPointF& point)
{
    if (MapPointAnnotationPtr annotation = annotationAt(point)) {
        selectAnnotation(annotation);
        return;
    }
    // Tapping off any marker clears the selection before the delegate is told of a POI or an empty
    // spot.
    deselectAnnotation();
    if (!delegate)
        return;
    if (const auto poi = poiAt(point))
        delegate->onClickedMapPoi(this, *poi);
    else
        delegate->onClickedMapBlank(this, convertPoint(point));
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressed = true;
    dragging = false;
    pressConsumed = false;
    // A new press resets drag and consumed state and starts the long-press timer.
    pressPoint = lastDragPoint = event->position();
    longPressTimer.start();
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed)
        return;
    const QPointF point = event->position();
    if (!dragging && (point - pressPoint).manhattanLength() > dragThreshold) {
        dragging = true;
        // Once dragging, neither a long press nor an animation may move the map.
        longPressTimer.stop();
        animation.stop();
    }
    if (dragging) {
        const double scale = pixelsPerMapPoint();
        const QPointF delta = point - lastDragPoint;
        // The centre moves against the pointer by the pixels moved since the last event, so the
        // map follows the pointer.
        center = { center.x - delta.x() / scale, center.y - delta.y() / scale };
        lastDragPoint = point;
        changed();
    }
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    longPressTimer.stop();
    pressed = false;
    // A release is a tap only when the press was not dragged and not used by a long press or
    // double click.
    if (!dragging && !pressConsumed)
        tapped(event->position());
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The first tap was answered as a tap; this second one zooms in around the point.
    pressed = true;
    dragging = false;
    // Marks the press as used so the release after the double click is not taken as a tap.
    pressConsumed = true;
    longPressTimer.stop();
    const QPointF point = event->position();
    // The delegate may delete the view; the zoom runs only if it still exists.
    QPointer<MapView> alive(this);
    if (delegate)
        delegate->onDoubleClick(this, convertPoint(point));
    if (alive)
        zoomAround(point, zoom + 1, true);
}

void MapView::wheelEvent(QWheelEvent* event)
{
    // One wheel notch of 120 units is half a zoom level, applied at once around the cursor.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomAround(event->position(), zoom + steps * 0.5, false);
    // Accepted so the wheel event does not go on to the parent.
    event->accept();
}
