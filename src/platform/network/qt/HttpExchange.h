#pragma once

#include "platform/network/NetworkBackend.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class HttpBodyDecoder;
class HttpConnections;
class QAbstractSocket;

// One exchange of the network module: an HTTP/1.1 request (https over TLS), its answer, and the
// redirects it is sent on, all bounded as the request says. The answer is read as it comes, at
// most a socket's read-ahead per read event, and every part of it has a bound:
// - the head (status line and header lines, also a chunked body's trailer): headerMaxBytes;
// - the body, as received and as decoded (gzip, deflate): the request's maxBytes;
// - the whole exchange, redirects included: the request's deadline, counted from start();
// - a connection that stays idle: the request's transfer time-out.
// A bound passed ends the exchange at once (limitPassed), closes its connection and frees what it
// held. Redirects follow the policy Qt Network has by default: http and https only, never from
// https to http, at most maxRedirects; 303 (and 301, 302 after a POST) asks again with GET.
class HttpExchange : public QObject {
public:
    using Done = std::function<void(const NetworkBackend::Response&)>;
    // Well-kept HTTP clients stop at some tens of KiB of reply header; answers of the application's
    // servers carry a few hundred bytes.
    static constexpr qsizetype headerMaxBytes = 64 * 1024;
    static constexpr int maxRedirects = 50;

    // done runs once, from the event loop (never inside start()), unless the exchange is deleted
    // first; it may delete the exchange.
    HttpExchange(const NetworkBackend::Request& request, HttpConnections* connections, Done done);
    ~HttpExchange() override;

    void start();

private:
    enum class Phase { Waiting, Head, Body, Finished };
    enum class Framing { None, Length, Chunked, UntilClosed };
    enum class ChunkPart { Size, Data, DataEnd, Trailer };

    void sendHop();
    void attach(QAbstractSocket* connection, bool wasKept);
    void writeRequest();
    void readAvailable();
    bool takeHead(QByteArray& data);
    bool parseHead();
    void takeBody(const QByteArray& data);
    void takeChunked(const QByteArray& data);
    bool deliver(const char* data, qsizetype size);
    void bodyComplete();
    void redirect();
    void connectionClosed();
    void socketFailed();
    void touch();
    void endByLimit(const char* why);
    void fail(int error, const QString& text);
    void finish();
    void releaseSocket(bool keep);

    NetworkBackend::Request request; // of the current hop
    HttpConnections* connections;
    Done done;
    QTimer deadline;
    QTimer idle;
    QAbstractSocket* socket = nullptr;
    bool reused = false; // the connection was kept from an earlier exchange
    bool retried = false; // a kept connection closed before answering was replaced once
    int redirects = 0;
    Phase phase = Phase::Waiting;

    // The answer being read.
    QByteArray head;
    qsizetype headScanned = 0;
    qsizetype interimBytes = 0; // of the 1xx answers before the real one
    bool answerStarted = false;
    bool keepAlive = false;
    QByteArray location;
    Framing framing = Framing::None;
    qint64 remaining = 0; // of a declared length, or of the current chunk
    ChunkPart chunkPart = ChunkPart::Size;
    QByteArray chunkLine;
    qsizetype trailerBytes = 0;
    qint64 received = 0;
    std::unique_ptr<HttpBodyDecoder> decoder;
    NetworkBackend::Response response;
};
