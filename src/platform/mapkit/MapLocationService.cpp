#include "platform/mapkit/MapLocationService.h"

#include "config/AppConfig.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/PluginModule.h"

#include <QTimer>

namespace {

MapLocationService::SourceFactory& factorySlot()
{
    static MapLocationService::SourceFactory factory;
    return factory;
}

// The window this service's owner is shown in, else the key window; nullptr when there is none.
KitWindow* windowOf(QObject* object)
{
    for (QObject* owner = object; owner; owner = owner->parent())
        if (owner->isWidgetType())
            if (auto* window = qobject_cast<KitWindow*>(static_cast<QWidget*>(owner)->window()))
                return window;
    return KitWindow::keyWindow();
}

std::unique_ptr<PositionSource> fromModule(const QString& choice)
{
    static bool failureLogged = false;
    const auto create
        = MapLocationService::module().entry<PositionSource>();
    QString error;
    std::unique_ptr<PositionSource> made;
    if (create)
        made.reset(create(PositionSource::interfaceVersion, choice, &error));
    else
        error = MapLocationService::module().errorString();
    // A missing module is told once; a file that cannot be read each time it is chosen.
    if (!made && (create || !failureLogged))
        qWarning("location: no position source (%s)", qPrintable(error));
    if (!create)
        failureLogged = true;
    return made;
}

} // namespace

MapLocationService::MapLocationService(QObject* parent)
    : QObject(parent)
    , location(std::make_shared<MapUserLocation>())
    , answerDeadline(new QTimer(this))
{
    answerDeadline->setSingleShot(true);
    connect(answerDeadline, &QTimer::timeout, this, &MapLocationService::answerDeadlinePassed);
}

MapLocationService::~MapLocationService() = default;

void MapLocationService::setSourceFactory(SourceFactory factory)
{
    factorySlot() = std::move(factory);
}

PluginModule& MapLocationService::module()
{
    static PluginModule positioning(PluginModule::pathOf(QStringLiteral("velto-location.so")));
    return positioning;
}

std::unique_ptr<PositionSource> MapLocationService::sourceFromSettings()
{
    const QString choice = AppConfig::text(QStringLiteral("location/source"));
    if (choice == QLatin1String("none"))
        return nullptr;
    if (choice.isEmpty() || choice == QLatin1String("walk"))
        return fromModule(QStringLiteral(":/city/walk.nmea"));
    return fromModule(choice);
}

void MapLocationService::startUserLocationService()
{
    if (started)
        return;
    started = true;
    location->updating = true;
    if (openPending)
        return;
    // Loading the positioning library waits for the window's first paint.
    KitWindow* window = factorySlot() ? nullptr : windowOf(parent());
    if (window && !window->isPastFirstPaint()) {
        openPending = true;
        window->afterFirstPaint(this, [this]() {
            openPending = false;
            if (started)
                openSource();
        });
        return;
    }
    openSource();
}

void MapLocationService::openSource()
{
    source = factorySlot() ? factorySlot()() : sourceFromSettings();
    if (!source) {
        QTimer::singleShot(0, this, &MapLocationService::fallBackToDefaultCentre);
        return;
    }
    source->setPositionHandler([this](const PositionSource::Position& position) { positionUpdated(position); });
    source->setErrorHandler([this](const QString& reason) {
        if (!started)
            return;
        answerDeadline->stop();
        // A source that cannot deliver (no permission, no device) leaves the rider at the default
        // centre unless a position came already.
        qWarning("location: %s", qPrintable(reason));
        if (!location->hasFix())
            fallBackToDefaultCentre();
    });
    answerDeadline->start(answerDeadlineMs);
    source->start();
}

void MapLocationService::stopUserLocationService()
{
    if (!started)
        return;
    started = false;
    location->updating = false;
    answerDeadline->stop();
    if (source) {
        source->stop();
        // Stopping may come from inside one of the source's own reports (which look at started):
        // it goes on the loop.
        QTimer::singleShot(0, this, [stopped = std::shared_ptr<PositionSource>(source.release())]() {});
    }
}

void MapLocationService::positionUpdated(const PositionSource::Position& position)
{
    if (!started)
        return;
    answerDeadline->stop();
    location->coordinate = { position.latitude, position.longitude };
    location->horizontalAccuracy = position.horizontalAccuracy;
    location->timestamp = position.timestamp;
    if (delegate)
        delegate->didUpdateUserLocation(location);
}

void MapLocationService::answerDeadlinePassed()
{
    // A platform source without its service (no session bus, no positioning daemon) may neither
    // answer nor fail: it goes on, and a position that comes later is used.
    qWarning("location: no position and no error from the source within %s s; the rider stands at the city's "
             "centre until a position comes",
        qPrintable(QString::number(answerDeadlineMs / 1000.0)));
    if (started && !location->hasFix())
        fallBackToDefaultCentre();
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
