#pragma once

#include "BusDataService.h"
#include "BusinessService.h"
#include "SimClock.h"

#include <QAbstractHttpServer>

// velto-devserver's HTTP front: routes "bus/..." to the bus-data service, "vltBusinessServer/..." to
// the business service and "devserver/..." to its own controls (clock, fault mode), and applies the
// current fault mode to every request but the controls.
class DevHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    enum class Fault { None, Slow, Error500, NotJson, Drop };

    DevHttpServer(BusDataService& busData, BusinessService& business, SimClock& clock, QObject* parent = nullptr);

    static bool parseFault(const QString& name, Fault* fault);
    void setFault(Fault mode, int slowMs, const QString& pathPrefix = QString());

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Reply control(const QString& path, const QUrlQuery& query);
    static void send(QTcpSocket* socket, const Reply& reply);

    BusDataService& busData;
    BusinessService& business;
    SimClock& clock;
    Fault fault = Fault::None;
    int slowMs = 3000;
    QString faultPrefix;
};
