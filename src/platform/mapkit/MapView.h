#pragma once

#include "platform/mapkit/MapAnnotationView.h"
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapGeometry.h"
#include "platform/mapkit/MapOverlayView.h"
#include "platform/mapkit/MapUserLocation.h"
#include "platform/mapkit/MapViewDelegate.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>

// The map: a base drawn from the city data (streets along the lines' courses, stations, named places, a
// scale bar) since no map tiles exist offline, then the overlays, the rider's position and the markers.
// Web Mercator; zoom level z shows 256 x 2^z pixels around the world. Drag to pan, wheel or double tap
// to zoom; taps, double taps and long presses are reported to the delegate.
class MapView : public QWidget {
    Q_OBJECT
public:
    static constexpr double minZoomLevel = 3;
    static constexpr double maxZoomLevel = 19;

    explicit MapView(const QRect& frame = QRect(), QWidget* parent = nullptr);
    ~MapView() override;

    void setDelegate(MapViewDelegate* value) { delegate = value; }
    MapViewDelegate* getDelegate() const { return delegate; }

    // The city drawn as the base; MapCityData::shared() unless set.
    void setCityData(std::shared_ptr<const MapCityData> data);

    double zoomLevel() const { return zoom; }
    void setZoomLevel(double level);
    MapCoordinate centerCoordinate() const;
    void setCenterCoordinate(const MapCoordinate& coordinate, bool animated = false);

    // The region on screen now; setting one shows all of it (animated over 0.3 s when asked).
    MapCoordinateRegion region() const;
    void setRegion(const MapCoordinateRegion& region, bool animated = false);
    // The region that setRegion would show for a wanted one: grown to the view's proportions.
    MapCoordinateRegion regionThatFits(const MapCoordinateRegion& region) const;

    // Screen position (widget pixels) of a coordinate, and back.
    QPointF convertCoordinate(const MapCoordinate& coordinate) const;
    MapCoordinate convertPoint(const QPointF& point) const;

    // Markers and overlays, drawn in the order added.
    void addAnnotation(const MapPointAnnotationPtr& annotation);
    void addAnnotations(const QList<MapPointAnnotationPtr>& list);
    void removeAnnotation(const MapPointAnnotationPtr& annotation);
    void removeAnnotations(const QList<MapPointAnnotationPtr>& list);
    QList<MapPointAnnotationPtr> annotations() const { return annotationList; }
    void addOverlay(const MapOverlayPtr& overlay);
    void removeOverlay(const MapOverlayPtr& overlay);
    void removeOverlays(const QList<MapOverlayPtr>& list);
    QList<MapOverlayPtr> overlays() const { return overlayList; }

    // A view of a removed marker with this identifier, to be given a new marker; none when none waits.
    MapAnnotationViewPtr dequeueReusableAnnotationViewWithIdentifier(const QString& identifier);
    // The view now showing a marker (asked of the delegate on first need); none for an unknown marker.
    MapAnnotationViewPtr viewForAnnotation(const MapPointAnnotationPtr& annotation);
    // The marker whose callout is open, if any.
    MapPointAnnotationPtr selectedAnnotation() const { return selected; }
    void selectAnnotation(const MapPointAnnotationPtr& annotation);
    void deselectAnnotation();

    // The rider's position.
    void setShowsUserLocation(bool shows);
    bool showsUserLocation() const { return showsUser; }
    // 0 none; 1 follow: every new position becomes the centre.
    void setUserTrackingMode(int mode) { trackingMode = mode; }
    int userTrackingMode() const { return trackingMode; }
    void updateLocationData(const MapUserLocation& location);

    // The screen holding the map comes into view or leaves it: animations stop while it is away.
    void viewWillAppear();
    void viewWillDisappear();

    // The widest scale bar that fits, as (length in metres, length in pixels) at the current zoom.
    QPair<int, double> scaleBar() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double pixelsPerMapPoint() const;
    QPointF toScreen(const MapPoint& point) const;
    MapPoint toMapPoint(const QPointF& point) const;
    void moveTo(const MapPoint& center, double level, bool animated);
    void zoomAround(const QPointF& anchor, double level, bool animated);
    void changed();
    void paintBase(QPainter& painter);
    void paintOverlays(QPainter& painter);
    void paintUser(QPainter& painter);
    void paintMarkers(QPainter& painter);
    void paintCallout(QPainter& painter);
    void paintScale(QPainter& painter);
    std::optional<MapPoi> poiAt(const QPointF& point) const;
    MapPointAnnotationPtr annotationAt(const QPointF& point);
    void tapped(const QPointF& point);
    MapOverlayViewPtr overlayViewFor(const MapOverlayPtr& overlay);

    MapViewDelegate* delegate = nullptr;
    std::shared_ptr<const MapCityData> city;
    MapPoint center;
    double zoom = 16;
    QList<MapPointAnnotationPtr> annotationList;
    QHash<const MapPointAnnotation*, MapAnnotationViewPtr> annotationViews;
    QHash<QString, QList<MapAnnotationViewPtr>> reusableViews;
    MapPointAnnotationPtr selected;
    QList<MapOverlayPtr> overlayList;
    QHash<const MapOverlay*, MapOverlayViewPtr> overlayViews;
    bool showsUser = false;
    int trackingMode = 0;
    MapUserLocation user;
    bool appeared = true;

    // The city as drawn: street pieces (each once) and station and place positions, in map points.
    QVector<QLineF> streetSegments;
    QVector<QPointF> stationPoints;
    QVector<QPointF> placePoints;

    // The base drawn for one centre, zoom and size, reused until one changes.
    QPixmap baseCache;
    MapPoint baseCenter;
    double baseZoom = -1;

    QVariantAnimation animation;
    MapPoint animationFromCenter, animationToCenter;
    double animationFromZoom = 0, animationToZoom = 0;

    // Touch tracking.
    QPointF pressPoint;
    QPointF lastDragPoint;
    bool pressed = false;
    bool dragging = false;
    bool pressConsumed = false; // a long press or a double tap already answered this touch
    QTimer longPressTimer;
};
