#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <utility>

// A source of the rider's position (header only, so the location module needs only Qt's libraries).
// The location module exports one C function, PositionSource::entryPoint, of type CreateFunction:
// given the interface version it was built for and what to read ("system" for the platform's own
// positioning, otherwise the path of an NMEA file or ":/" resource to replay), it returns a new
// source, or nullptr with the reason in *error (another interface version, an unreadable file, no
// positioning on this machine). The caller owns it.
//
// A source reports on the thread that made it, between start() and stop(), through the handlers
// set on it: each position it reads, and errors (it cannot deliver: no permission, no device, the
// end of a replay).
class PositionSource {
public:
    static constexpr int interfaceVersion = 1;
    static constexpr const char* entryPoint = "velto_location_create";
    using CreateFunction = PositionSource* (*)(int version, const QString& source, QString* error);

    struct Position {
        double latitude = 0;
        double longitude = 0;
        double horizontalAccuracy = -1; // metres; -1 when the source does not say
        QDateTime timestamp;
    };
    using PositionHandler = std::function<void(const Position&)>;
    using ErrorHandler = std::function<void(const QString& reason)>;

    PositionSource() = default;
    PositionSource(const PositionSource&) = delete;
    PositionSource& operator=(const PositionSource&) = delete;
    virtual ~PositionSource() = default;

    virtual void start() = 0;
    virtual void stop() = 0;

    void setPositionHandler(PositionHandler handler) { positionHandler = std::move(handler); }
    void setErrorHandler(ErrorHandler handler) { errorHandler = std::move(handler); }

protected:
    void reportPosition(const Position& position) const
    {
        if (positionHandler)
            positionHandler(position);
    }
    void reportError(const QString& reason) const
    {
        if (errorHandler)
            errorHandler(reason);
    }

private:
    PositionHandler positionHandler;
    ErrorHandler errorHandler;
};
