#pragma once

#include "platform/mapkit/MapLocationServiceDelegate.h"
#include "platform/mapkit/MapUserLocation.h"
#include "platform/mapkit/PositionSource.h"

#include <QObject>

#include <functional>
#include <memory>

class PluginModule;
class QTimer;

// The rider's position. Which source it reads is set by "location/source" in velto.ini:
//   walk    (default) replays resources/city/walk.nmea, a short walk in the demo city;
//   system  the platform's positioning;
//   none    no source;
//   a path  replays that NMEA file.
// The sources come from the location module (velto-location.so, Qt Positioning), loaded when the
// service first starts; a start before the window's first paint loads it right after that paint.
// Without a usable source (none, an unreadable file, no module, a source error before the first
// fix, or a source that says nothing within its deadline) the rider stands at the map's default
// centre (city/centerLat, centerLng), reported once after the start; a position that comes later
// is used. Updates reach the delegate on the main thread.
class MapLocationService : public QObject {
    Q_OBJECT
public:
    using SourceFactory = std::function<std::unique_ptr<PositionSource>()>;

    explicit MapLocationService(QObject* parent = nullptr);
    ~MapLocationService() override;

    void setDelegate(MapLocationServiceDelegate* value) { delegate = value; }
    MapLocationServiceDelegate* getDelegate() const { return delegate; }

    void startUserLocationService();
    void stopUserLocationService();
    // The current position object: no fix (0, 0) until the first update.
    MapUserLocationPtr userLocation() const { return location; }

    // How long a source may give neither a position nor an error after it starts before it counts
    // as failed (10 s; tests shorten it). Applies from the next start on.
    void setAnswerDeadline(int ms) { answerDeadlineMs = ms; }

    // Tests and the demo choose the source; a factory answering null means no source.
    static void setSourceFactory(SourceFactory factory);
    // The source chosen by the settings, as described above (loads the location module).
    static std::unique_ptr<PositionSource> sourceFromSettings();
    // The location module.
    static PluginModule& module();

private:
    void openSource();
    void positionUpdated(const PositionSource::Position& position);
    void fallBackToDefaultCentre();
    void answerDeadlinePassed();

    MapLocationServiceDelegate* delegate = nullptr;
    MapUserLocationPtr location;
    std::unique_ptr<PositionSource> source;
    // Runs from the source's start to its first position or error.
    QTimer* answerDeadline;
    int answerDeadlineMs = 10000;
    bool started = false;
    bool openPending = false;
};
