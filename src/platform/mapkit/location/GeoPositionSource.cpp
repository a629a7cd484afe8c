/*
 * Wraps a Qt Positioning source as a PositionSource: either the platform's default source or an
 * NMEA replay read from a file. Each factory returns nullptr and fills *error when it cannot make
 * its source. The constructor forwards the wrapped source's updates and errors to the handlers.
 * velto_location_create checks the interface version, then picks one of the two factories.
 */
#include "GeoPositionSource.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>

namespace {
QString describe(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return QStringLiteral("no permission to read the position");
    case QGeoPositionInfoSource::ClosedError:
        return QStringLiteral("the position source closed");
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return QStringLiteral("no position in time");
    case QGeoPositionInfoSource::UnknownSourceError:
        return QStringLiteral("the position source failed");
    case QGeoPositionInfoSource::NoError:
        break;
    }
    // NoError and any value not listed above end here and give the enum's number.
    return QStringLiteral("position source error %1").arg(int(error));
}
} // namespace

std::unique_ptr<GeoPositionSource> GeoPositionSource::replay(const QString& path, QString* error)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return nullptr;
    }
    auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
    // Parenting the file to the NMEA source means the file is destroyed with that source, which
    // the new GeoPositionSource owns through its unique_ptr.
    file->setParent(nmea);
    nmea->setDevice(file.release());
    return std::unique_ptr<GeoPositionSource>(new GeoPositionSource(nmea));
}

std::unique_ptr<GeoPositionSource> GeoPositionSource::system(QString* error)
{
    QGeoPositionInfoSource* platform = QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!platform) {
        if (error)
            *error = QStringLiteral("no positioning on this machine");
        return nullptr;
    }
    return std::unique_ptr<GeoPositionSource>(new GeoPositionSource(platform));
}

GeoPositionSource::GeoPositionSource(QGeoPositionInfoSource* source)
    : source(source)
{
    // The wrapped source is the context of both connections, so they end when it is destroyed
    // along with this object.
    QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source, [this](const QGeoPositionInfo& info) {
        // Updates without a valid coordinate are dropped rather than reported.
        if (!info.coordinate().isValid())
            return;
        Position position;
        position.latitude = info.coordinate().latitude();
        position.longitude = info.coordinate().longitude();
        // Without this attribute, horizontalAccuracy stays -1, which means the source does not
        // say.
        if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
            position.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
        position.timestamp = info.timestamp();
        reportPosition(position);
    });
    QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
        [this](QGeoPositionInfoSource::Error error) { reportError(describe(error)); });
}

// This is defined here, where QGeoPositionInfoSource is a complete type, because the unique_ptr
// must be able to delete it.
GeoPositionSource::~GeoPositionSource() = default;

void GeoPositionSource::start()
{
    source->startUpdates();
}

void GeoPositionSource::stop()
{
    source->stopUpdates();
}

extern "C" Q_DECL_EXPORT PositionSource* velto_location_create(int version, const QString& source, QString* error)
{
    if (version != PositionSource::interfaceVersion) {
        if (error)
            *error = QStringLiteral("the location module is of another version");
        return nullptr;
    }
    std::unique_ptr<GeoPositionSource> made = source == QLatin1String("system")
        ? GeoPositionSource::system(error)
        : GeoPositionSource::replay(source, error);
    // Ownership passes to the caller; on failure made is empty and nullptr is returned.
    return made.release();
}
