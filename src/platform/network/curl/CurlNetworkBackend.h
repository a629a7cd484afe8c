#pragma once

#include "CurlExchange.h"
#include "platform/network/NetworkBackend.h"

#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>

class QThread;
struct NetworkState;

// The network module's backend. Every transfer runs on the module's network thread: one libcurl
// multi handle (CurlMulti) driven by that thread's event loop, with the open exchanges
// (CurlExchange). A library call that takes long (a name lookup, a body libcurl reads for itself)
// holds only that thread. The caller's bounds are kept on the caller's side: an exchange's deadline
// is a timer of the thread that started it (a wait with a time limit for a blocking exchange),
// abort() marks the exchange ended and posts its end, and at exit the network thread is waited
// for at most exitWaitMs, never for a transfer or a lookup. Answers go back to the starting thread,
// queued, once. The reachability check is Qt Network's.
class CurlNetworkBackend : public NetworkBackend {
public:
    static constexpr int exitWaitMs = 500;

    CurlNetworkBackend();
    quint64 start(const Request& request, QObject* context, Handler handler) override;
    void abort(quint64 id) override;
    Response exchangeBlocking(const Request& request) override;
    bool reachable() override;
    // At exit (among the application's post routines): ends every exchange and the network thread.
    // No handler runs after it; a later blocking exchange fails at once.
    void stop();

private:
    class Ticket;
    class Transfers;
    // An exchange from its start to its end: what ends its transfer, and for start() the ticket on
    // the caller's thread (none for a blocking exchange).
    struct Open {
        std::shared_ptr<CurlExchange::Stop> stop;
        Ticket* ticket = nullptr;
    };

    bool post(quint64 id, const Request& request, const Open& entry, CurlExchange::Done done);
    Open take(quint64 id);
    void end(const Open& entry, quint64 id);
    void deliver(quint64 id, const Response& response);
    void answer(quint64 id, const Response& response);
    void endAtDeadline(quint64 id);
    static void settle(Ticket* ticket, const Response& response);

    // What the network thread's exchanges share: never destroyed, as the backend, so it outlives
    // the thread however late that ends.
    NetworkState* const state;
    std::mutex lock; // guards what follows: start() and the network thread's answers meet here
    QThread* thread = nullptr;
    Transfers* transfers = nullptr; // on the network thread; null once stopped
    QHash<quint64, Open> open;
    std::atomic<quint64> lastId { 0 };
};
