#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <curl/curl.h>

class CurlExchange;
class QSocketNotifier;

// The network thread's libcurl multi handle, made and used on that thread only, driven by its Qt
// event loop: a socket notifier for each socket libcurl names, a timer for the time-outs it asks
// for. It keeps the connections (at most six to a server, kept alive between exchanges) and hands
// each finished transfer back to its exchange. It opens and closes the connections' sockets
// itself, so that it can tell whether a kept connection holds bytes no request asked for.
class CurlMulti : public QObject {
public:
    static constexpr long connectionsPerServer = 6;

    CurlMulti();
    ~CurlMulti() override;
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    // An easy handle for a new exchange, with no options set: one a completed transfer gave back,
    // reset, else a new one. Handles given back beyond sparesKept are cleaned up.
    [[nodiscard]] CURL* takeHandle();
    void giveBack(CURL* easy);
    static constexpr qsizetype sparesKept = connectionsPerServer;

    // Starts the exchange's transfer (its easy handle) from the event loop.
    void add(CurlExchange* exchange);
    // Runs what libcurl asked to run at once (a transfer just added), now rather than in the next
    // turn of the loop. Only from the event loop, never from inside libcurl.
    void runDue();
    // Takes the exchange's transfer out: an unfinished one ends and its connection closes.
    void remove(CurlExchange* exchange);

    // Makes the transfer's connections close their sockets through this multi; a new one is opened
    // by openSocket (the exchange's CURLOPT_OPENSOCKETFUNCTION).
    void keepSockets(CURL* easy);
    [[nodiscard]] curl_socket_t openSocket(const curl_sockaddr& address);
    // Whether the connection of this local port, kept from an earlier exchange, has anything to
    // read before a request is sent on it: stray bytes after the last answer, or its end.
    [[nodiscard]] bool keptConnectionHoldsBytes(int localPort);

private:
    struct Watch;
    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* watch);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    static int onCloseSocket(void* self, curl_socket_t socket);
    void watch(curl_socket_t socket, int what, Watch* watch);
    void act(curl_socket_t socket, int events);
    void takeFinished();

    CURLM* multi;
    QTimer timer;
    QHash<CURL*, CurlExchange*> transfers;
    QList<CURL*> spares; // taken off the multi, their transfers complete
    QHash<curl_socket_t, int> sockets; // open, of this multi's connections, with their local port once known
};
