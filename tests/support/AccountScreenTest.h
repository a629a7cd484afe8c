#pragma once

#include "EnvelopeServer.h"
#include "RootHarness.h"
#include "platform/kit/Reachability.h"

#include <QObject>

#include <memory>

// The world of an account screen's test: a loopback business server, the application on a second
// launch pointed at it, and a connection that counts as present. Test classes derive from it and
// call startWorld() in init() and endWorld() in cleanup().
class AccountScreenTest : public QObject {
    Q_OBJECT
protected:
    // The server, then the application.
    void startWorld();
    // Alerts left open are dismissed with alertButton and action sheets with their cancel button;
    // then the application and the server go.
    void endWorld(qint64 alertButton = 0);

    std::unique_ptr<EnvelopeServer> server;
    std::unique_ptr<RootHarness> app;
    FixedReachability online { 1 };
};
