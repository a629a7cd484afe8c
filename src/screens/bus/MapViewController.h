#pragma once

#include "app/BaseViewController.h"
#include "data/RealbusTrackProvider.h"
#include "platform/mapkit/MapGeometry.h"
#include "platform/mapkit/MapViewDelegate.h"
#include "screens/bus/RouteAnnotation.h"

#include <memory>

class MapBusLineResult;
class MapView;

// The map screen (id 3): the map with the rider's position, in the mode its opener fixes when it
// loads. From the real-time bus screen (opener 7) it draws one bus line's course and stations, marks
// the chosen station and shows the first three approaching buses, refreshed by its own poller while
// it is visible. The planning mode (openers 1 and 273) and the one-route mode (openers 5 and 6) are
// the other two; their parts hang on mode().
class MapViewController : public BaseViewController, public RealbusTrackDelegate, public MapViewDelegate {
    Q_OBJECT
public:
    enum Mode { Planning, TransitRoute, BusLine, Other };

    explicit MapViewController(QWidget* parent = nullptr);
    ~MapViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 3; }
    void setFilter(const FilterObjPtr& filter, qint64 flag) override;
    QString getBackTitle() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void onLocationChanged(const std::any& userLocation) override;

    // Bus line mode.
    void showRealBus();
    void addMarker(const MapCoordinate& location, const QString& title, int type);
    void startRealBusTrack();
    void stopRealBusTrack();
    void onRealBusTrackResult(const RealbusResult& result) override;

    // Map view delegate.
    MapAnnotationViewPtr viewForAnnotation(MapView* mapView, const MapPointAnnotationPtr& annotation) override;
    MapOverlayViewPtr viewForOverlay(MapView* mapView, const MapOverlayPtr& overlay) override;

    // The mode of an opener's screen id.
    static Mode modeOf(qint64 fromFlag);
    [[nodiscard]] Mode mode() const { return modeOf(getFromFlag()); }

    [[nodiscard]] MapView* getMapView() const { return _mapView; }
    [[nodiscard]] RealbusTrackProvider* getBusTracker() const { return _busTracker.get(); }
    [[nodiscard]] const FilterObjPtr& getFilterObj() const { return _filterObj; }
    [[nodiscard]] bool isShowDone() const { return _isShowDone; }
    [[nodiscard]] bool isFirstLocation() const { return _isFirstLocation; }
    [[nodiscard]] RouteAnnotationPtr firstAnno() const { return _firstAnno; }
    [[nodiscard]] RouteAnnotationPtr secondAnno() const { return _secondAnno; }
    [[nodiscard]] RouteAnnotationPtr thirdAnno() const { return _thirdAnno; }

private:
    [[nodiscard]] std::shared_ptr<MapBusLineResult> busLine() const;
    void fitRegion(double minLat, double maxLat, double minLng, double maxLng, double margin);

    MapView* _mapView = nullptr;
    FilterObjPtr _filterObj;
    bool _isShowDone = false;
    bool _isFirstLocation = true;
    std::unique_ptr<RealbusTrackProvider> _busTracker;
    RouteAnnotationPtr _firstAnno;
    RouteAnnotationPtr _secondAnno;
    RouteAnnotationPtr _thirdAnno;
};
