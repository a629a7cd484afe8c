#pragma once

#include "platform/mapkit/MapLocationServiceDelegate.h"
#include "platform/mapkit/MapUserLocation.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QGeoPositionInfo;
class QGeoPositionInfoSource;

// The rider's position from Qt Positioning. Which source it reads is set by "location/source" in
// velto.ini:
//   walk    (default) replays resources/city/walk.nmea, a short walk in the demo city;
//   system  the platform's positioning (Qt's default source);
//   none    no source;
//   a path  replays that NMEA file.
// Without a usable source the rider stands at the map's default centre (city/centerLat, centerLng),
// reported once after the start. Updates reach the delegate on the main thread.
class MapLocationService : public QObject {
    Q_OBJECT
public:
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    explicit MapLocationService(QObject* parent = nullptr);
    ~MapLocationService() override;

    void setDelegate(MapLocationServiceDelegate* value) { delegate = value; }
    MapLocationServiceDelegate* getDelegate() const { return delegate; }

    void startUserLocationService();
    void stopUserLocationService();
    // The current position object: no fix (0, 0) until the first update.
    MapUserLocationPtr userLocation() const { return location; }

    // Tests and the demo choose the source; a factory answering null means no source.
    static void setSourceFactory(SourceFactory factory);
    // The source chosen by the settings, as described above.
    static QGeoPositionInfoSource* sourceFromSettings(QObject* parent);

private:
    void positionUpdated(const QGeoPositionInfo& info);
    void fallBackToDefaultCentre();

    MapLocationServiceDelegate* delegate = nullptr;
    MapUserLocationPtr location;
    QGeoPositionInfoSource* source = nullptr;
    bool started = false;
};
