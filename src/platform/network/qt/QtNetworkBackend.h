#pragma once

#include "platform/network/NetworkBackend.h"

#include <QHash>
#include <QPointer>

class HttpConnections;
class HttpExchange;

// The network module's backend: HTTP/1.1 exchanges of our own (HttpExchange) over Qt's sockets,
// on the main thread's shared connections, and the reachability check of Qt Network. Qt's own
// HTTP stack cannot bound an answer's head: it reads the head on its network thread, byte by
// byte and without limit, and an abort does not reach that thread while a server keeps sending.
class QtNetworkBackend : public NetworkBackend {
public:
    quint64 start(const Request& request, QObject* context, Handler handler) override;
    void abort(quint64 id) override;
    Response exchangeBlocking(const Request& request) override;
    bool reachable() override;
    // Ends every open exchange (no handler is called) and closes every connection.
    void closeAll();

private:
    HttpConnections* connections();

    // Guarded: the connections and the open exchanges go among the application's post routines.
    QPointer<HttpConnections> shared;
    QHash<quint64, QPointer<HttpExchange>> open;
    quint64 lastId = 0;
};
