#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Starts velto-devserver (VELTO_DEVSERVER) with the demo city on a free loopback port for one test
// or benchmark and stops it in the destructor. Extra arguments go to the server ("--fault", "slow").
// The control calls wait for the server's answer.
class DevServer {
public:
    explicit DevServer(const QStringList& extraArguments = {});
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    bool isRunning() const { return port != 0; }
    // "http://127.0.0.1:PORT/"; both servers' base address.
    QString baseUrl() const;

    // Sets the bus clock (seconds after midnight) and its speed (0 stops it).
    bool setClock(double seconds, double speed = 0);
    // Sets the fault mode ("none", "slow", "500", "notjson", "drop"), optionally only for paths
    // that begin with pathPrefix ("bus/summary") and with the slow delay in milliseconds.
    bool setFault(const QString& mode, const QString& pathPrefix = QString(), int delayMs = -1);

    // A plain request to the server: the answer body, and the HTTP status in *status when given.
    // A null QByteArray when the exchange failed.
    QByteArray get(const QString& path, int* status = nullptr) const;
    QByteArray post(const QString& path, const QByteArray& body, const QByteArray& contentType,
                    int* status = nullptr) const;
    // The next bus of a line on its way to one of the line's stations, as the server sees it now
    // ("distance", "cost", "num", "scale", "lonlat"); empty when none is on the way.
    QJsonObject nextBus(const QString& lineUid, const QString& stationUid) const;

    // The server's log so far, and the last verification code it logged for a phone number (waits
    // briefly for it to arrive); a null text when none came.
    QStringList log();
    QString verificationCode(const QString& phone);

private:
    void readLog();

    QProcess process;
    quint16 port = 0;
    QByteArray pending;
    QStringList lines;
};
