#pragma once

#include "platform/network/NetworkBackend.h"

#include <QHash>
#include <QPointer>

class CurlExchange;
class CurlMulti;

// The network module's backend: exchanges through libcurl (CurlExchange), on the main thread's
// shared connections (CurlMulti) driven by its event loop, and the reachability check of Qt Network.
class CurlNetworkBackend : public NetworkBackend {
public:
    CurlNetworkBackend();
    quint64 start(const Request& request, QObject* context, Handler handler) override;
    void abort(quint64 id) override;
    Response exchangeBlocking(const Request& request) override;
    bool reachable() override;
    // Ends every open exchange (no handler is called) and closes every connection.
    void closeAll();

private:
    CurlMulti* connections();

    // Guarded: the connections and the open exchanges go among the application's post routines.
    QPointer<CurlMulti> shared;
    QHash<quint64, QPointer<CurlExchange>> open;
    quint64 lastId = 0;
};
