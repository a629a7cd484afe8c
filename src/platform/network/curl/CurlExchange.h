#pragma once

#include "platform/network/NetworkBackend.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <memory>

class BodyDecoder;
class CurlMulti;
struct NetworkState;

// One exchange of the network module, on the network thread: a request, its answer, and the
// redirects it is sent on, each hop a libcurl transfer on the thread's multi handle, all bounded as
// the request says:
// - the reply head (status line and header lines, interim "1xx" answers, a proxy's answer to
//   CONNECT and a chunked body's trailer included): headerMaxBytes; a proxy's answer body to
//   CONNECT, which libcurl reads for itself: proxyAnswerMaxBytes;
// - the body: the bytes received (chunk framing included) and what they decode to, each at the
//   request's maxBytes; a declared length over it ends the hop before the body;
// - the whole exchange, redirects included: the request's deadline, which its caller keeps (Stop);
//   here libcurl's own loops end the transfer once it has passed;
// - a transfer that stays idle: the request's transfer time-out.
// A bound passed ends the exchange at once (limitPassed, its errorString naming the bound) and
// closes its connection. Framing that HTTP/1.1 calls an error (lengths that differ or are not
// plain digits, a transfer coding other than a final chunked, a 101 no request asked for) fails
// the exchange. Redirects are followed here, hop by hop: http and https only, never from https to
// http, at most maxRedirects; 303 (and 301, 302 after a POST) asks again with GET; the caller's
// headers go only to the origin of the request, but those describing a body sent again go with
// it. A hop's request is sent at most twice, the second time on a new connection, and never on a
// kept connection that has bytes waiting; a request with a body always goes on a new connection
// and is sent once.
class CurlExchange : public QObject {
public:
    using Done = std::function<void(const NetworkBackend::Response&)>;
    // What the caller shares with its exchange: the deadline, and a request to end it that any
    // thread may set. libcurl checks both between the bytes it reads for itself (the progress
    // callback), so a body it reads without handing it on (a proxy's 407) ends there too. An
    // exchange that is due ends without an answer: its caller has given the failure itself.
    struct Stop {
        explicit Stop(int deadlineMs)
            : deadline(qMax(0, deadlineMs), Qt::PreciseTimer)
        {
        }
        [[nodiscard]] bool due() const { return ended.load(std::memory_order_relaxed) || deadline.hasExpired(); }
        std::atomic<bool> ended { false };
        const QDeadlineTimer deadline;
    };
    // Well-kept HTTP clients stop at some tens of KiB of reply header; answers of the application's
    // servers carry a few hundred bytes.
    static constexpr qsizetype headerMaxBytes = 64 * 1024;
    // What libcurl reads for itself and hands on to no callback, a proxy's answer body to CONNECT.
    static constexpr qint64 proxyAnswerMaxBytes = headerMaxBytes;
    static constexpr int maxRedirects = 50;

    // done runs once (maybe inside start()), unless the exchange is deleted first; it may delete the
    // exchange.
    // state: what exchanges share (cookies, proxies), which outlives every exchange.
    CurlExchange(const NetworkBackend::Request& request, CurlMulti* multi, NetworkState* state,
        std::shared_ptr<const Stop> stop, Done done);
    ~CurlExchange() override;

    void start();
    [[nodiscard]] CURL* handle() const { return easy; }
    // The hop's transfer ended (from the multi handle, outside libcurl).
    void transferDone(CURLcode result);

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self);
    static int onPrereq(void* self, char*, char*, int, int localPort);
    static curl_socket_t onOpenSocket(void* self, curlsocktype, curl_sockaddr* address);
    bool takeHeaderLine(const QByteArray& line);
    void readField(const QByteArray& line);
    [[nodiscard]] const char* framingFault(long status) const;
    bool maySend(int localPort);
    bool takeBody(const char* data, size_t size);
    void sendHop();
    void configureHop();
    void redirect(const QUrl& target);
    void idleTimeout();
    void endByLimit(const char* why);
    void fail(const QString& text);
    void finish();
    void detach();

    NetworkBackend::Request request; // of the current hop
    QByteArray origin; // scheme, host and port of the first hop: the caller's headers go there only
    CurlMulti* multi;
    NetworkState* state;
    std::shared_ptr<const Stop> stop;
    Done done;
    CURL* easy; // null once given back to the multi
    bool configured = false; // the handle has had a hop's options
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] {};
    QTimer idle;
    QElapsedTimer lastTraffic; // since the hop's last byte in or out
    int redirects = 0;
    bool attached = false;
    bool finished = false;
    // The hop's sendings: how many went out, whether the next goes on a new connection.
    int sends = 0;
    bool freshConnection = false;
    bool openedConnection = false; // a socket was opened since the last sending
    bool sendAgain = false; // a sending was stopped: the hop goes again on a new connection

    // The hop's answer.
    qint64 headBytes = 0; // of every head line, interim answers and trailer included
    qint64 received = 0; // bytes of the body as they came, framing included
    qint64 unseen = 0; // progress calls since libcurl last handed on a byte
    bool headComplete = false;
    const char* passed = nullptr; // the bound a callback found passed; ends the hop
    const char* refused = nullptr; // the framing fault the head's end found; ends the hop
    bool undecodable = false;
    // The fields of the head under way that the exchange reads.
    struct Fields {
        QList<QByteArray> setCookie;
        QList<QByteArray> contentEncoding;
        QList<QByteArray> contentLength;
        QList<QByteArray> transferEncoding;
        QList<QByteArray>* last = nullptr; // the previous line's, which a folded line continues
    };
    Fields fields;
    std::unique_ptr<BodyDecoder> decoder;
    NetworkBackend::Response response;
};
