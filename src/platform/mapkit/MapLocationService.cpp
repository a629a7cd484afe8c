#include "platform/mapkit/MapLocationService.h"

#include "config/AppConfig.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <QTimer>

namespace {

MapLocationService::SourceFactory& factorySlot()
{
    static MapLocationService::SourceFactory factory;
    return factory;
}

QGeoPositionInfoSource* nmeaReplay(const QString& path, QObject* parent)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        qWarning("location: cannot read %s", qPrintable(path));
        return nullptr;
    }
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
    file->setParent(source);
    source->setDevice(file.release());
    return source;
}

} // namespace

MapLocationService::MapLocationService(QObject* parent)
    : QObject(parent)
    , location(std::make_shared<MapUserLocation>())
{
}

MapLocationService::~MapLocationService() = default;

void MapLocationService::setSourceFactory(SourceFactory factory)
{
    factorySlot() = std::move(factory);
}

QGeoPositionInfoSource* MapLocationService::sourceFromSettings(QObject* parent)
{
    const QString choice = AppConfig::text(QStringLiteral("location/source"));
    if (choice == QLatin1String("none"))
        return nullptr;
    if (choice == QLatin1String("system"))
        return QGeoPositionInfoSource::createDefaultSource(parent);
    if (choice.isEmpty() || choice == QLatin1String("walk"))
        return nmeaReplay(QStringLiteral(":/city/walk.nmea"), parent);
    return nmeaReplay(choice, parent);
}

void MapLocationService::startUserLocationService()
{
    if (started)
        return;
    started = true;
    location->updating = true;
    source = factorySlot() ? factorySlot()(this) : sourceFromSettings(this);
    if (!source) {
        QTimer::singleShot(0, this, &MapLocationService::fallBackToDefaultCentre);
        return;
    }
    connect(source, &QGeoPositionInfoSource::positionUpdated, this, &MapLocationService::positionUpdated);
    connect(source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        // A source that cannot deliver (no permission, no device) leaves the rider at the default
        // centre unless a position came already.
        qWarning("location: source error %d", int(error));
        if (!location->hasFix())
            fallBackToDefaultCentre();
    });
    source->startUpdates();
}

void MapLocationService::stopUserLocationService()
{
    if (!started)
        return;
    started = false;
    location->updating = false;
    if (source) {
        source->stopUpdates();
        source->deleteLater();
        source = nullptr;
    }
}

void MapLocationService::positionUpdated(const QGeoPositionInfo& info)
{
    if (!started || !info.coordinate().isValid())
        return;
    location->coordinate = { info.coordinate().latitude(), info.coordinate().longitude() };
    location->horizontalAccuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
        ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
        : -1;
    location->timestamp = info.timestamp();
    if (delegate)
        delegate->didUpdateUserLocation(location);
}

void MapLocationService::fallBackToDefaultCentre()
{
    if (!started)
        return;
    location->coordinate
        = { AppConfig::number(QStringLiteral("city/centerLat")), AppConfig::number(QStringLiteral("city/centerLng")) };
    location->horizontalAccuracy = -1;
    location->timestamp = QDateTime::currentDateTimeUtc();
    if (delegate)
        delegate->didUpdateUserLocation(location);
}
