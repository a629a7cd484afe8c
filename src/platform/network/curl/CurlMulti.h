#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

#include <curl/curl.h>

class CurlExchange;
class QSocketNotifier;

// The network thread's libcurl multi handle, made and used on that thread only, driven by its Qt
// event loop: a socket notifier for each socket libcurl names, a timer for the time-outs it asks
// for. It keeps the connections (at most six to a server, kept alive between exchanges) and hands
// each finished transfer back to its exchange. Cookies are kept by a share handle of the process.
class CurlMulti : public QObject {
public:
    static constexpr long connectionsPerServer = 6;

    CurlMulti();
    ~CurlMulti() override;
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    // Starts the exchange's transfer (its easy handle) from the event loop.
    void add(CurlExchange* exchange);
    // Takes the exchange's transfer out: an unfinished one ends and its connection closes.
    void remove(CurlExchange* exchange);

    // The process's cookies, kept in memory for its life (a libcurl share handle).
    static CURLSH* cookies();

private:
    struct Watch;
    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* watch);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    void watch(curl_socket_t socket, int what, Watch* watch);
    void act(curl_socket_t socket, int events);
    void takeFinished();

    CURLM* multi;
    QTimer timer;
    QHash<CURL*, CurlExchange*> transfers;
};
