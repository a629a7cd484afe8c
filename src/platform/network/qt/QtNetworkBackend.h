#pragma once

#include "platform/network/NetworkBackend.h"

#include <QHash>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The network module's backend on Qt Network: one QNetworkAccessManager of the main thread for every
// exchange, each bounded by a ReplyGuard.
class QtNetworkBackend : public NetworkBackend {
public:
    quint64 start(const Request& request, QObject* context, Handler handler) override;
    void abort(quint64 id) override;
    Response exchangeBlocking(const Request& request) override;
    bool reachable() override;

private:
    QNetworkAccessManager* manager();

    QPointer<QNetworkAccessManager> shared;
    // Guarded: the manager, and its replies with it, may go first at exit.
    QHash<quint64, QPointer<QNetworkReply>> open;
    quint64 lastId = 0;
};
