#pragma once

#include "platform/mapkit/PositionSource.h"

#include <memory>

class QGeoPositionInfoSource;

// A position source of Qt Positioning: the replay of an NMEA file or resource at the pace of its
// timestamps, or the platform's own positioning.
class GeoPositionSource : public PositionSource {
public:
    // Replays the NMEA file or resource at path; nullptr with the reason when it cannot be read.
    static std::unique_ptr<GeoPositionSource> replay(const QString& path, QString* error);
    // The platform's default source; nullptr when this machine has none.
    static std::unique_ptr<GeoPositionSource> system(QString* error);

    ~GeoPositionSource() override;

    void start() override;
    void stop() override;

private:
    explicit GeoPositionSource(QGeoPositionInfoSource* source);

    std::unique_ptr<QGeoPositionInfoSource> source;
};
