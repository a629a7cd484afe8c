#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <utility>

class QObject;

// HTTP exchanges and the reachability check of the network module (header only, so the module
// needs only Qt's libraries). The module exports one C function, NetworkBackend::entryPoint, of type
// CreateFunction: given the interface version it was built for, it returns the module's backend, or
// nullptr when the versions differ. The backend lives as long as the process. Exchanges run on the
// module's network thread; the bounds a caller gives (deadline, abort) are kept on the caller's side,
// so no library call there can hold the caller past them.
class NetworkBackend {
public:
    static constexpr int interfaceVersion = 3;
    static constexpr const char* entryPoint = "velto_network_create";
    using CreateFunction = NetworkBackend* (*)(int version);

    // Caps by kind of answer: bus-data and business answers are a few kilobytes of JSON, pictures
    // a few hundred kilobytes.
    static constexpr qint64 dataAnswerMaxBytes = 2 * 1024 * 1024;
    static constexpr qint64 businessReplyMaxBytes = 1024 * 1024;
    static constexpr qint64 imageMaxBytes = 8 * 1024 * 1024;
    // No exchange of the application lasts longer than this, whatever the server does.
    static constexpr int deadlineMs = 60000;

    struct Request {
        QByteArray method = "GET";
        QUrl url;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body; // sent when the method is not GET (a null body sends nothing)
        int transferTimeoutMs = NetworkBackend::deadlineMs; // a connection idle this long fails
        // Bounds: a body larger than maxBytes, or an exchange still open after deadlineMs, is
        // aborted and ends with limitPassed.
        qint64 maxBytes = dataAnswerMaxBytes;
        int deadlineMs = NetworkBackend::deadlineMs;
    };

    // One outcome: the final answer came whole (complete, with its status and body, whatever the
    // status), or the exchange failed (no status, no body; errorString says why, for the log).
    struct Response {
        bool complete = false;
        int httpStatus = 0;
        QByteArray body;
        bool limitPassed = false; // failed by a bound (a size cap, the deadline): errorString names it
        QString errorString;
    };
    using Handler = std::function<void(const Response&)>;

    virtual ~NetworkBackend() = default;

    // Starts an exchange on the network thread's shared connections (keep-alive connections to a
    // server are reused; a request with a body goes on a new one and is never sent twice). The
    // handler runs once, queued on the thread that called start(), when the exchange ends (at the
    // latest at request.deadlineMs, by a timer of that thread), unless context is gone or abort()
    // came first (a null context is none: nothing but abort() holds the handler back). Returns the
    // exchange's id for abort(). A thread without a Qt event loop could never be answered: there
    // start() logs the fault and calls the handler at once with a failure.
    virtual quint64 start(const Request& request, QObject* context, Handler handler) = 0;
    // From the thread that started the exchange: ends it and returns at once (its transfer is
    // ended on the network thread); its handler is not called. Unknown ids are ignored.
    virtual void abort(quint64 id) = 0;
    // One exchange on the network thread, waited for: the caller's thread blocks without running
    // its events, until the answer or request.deadlineMs, whatever the transfer is doing then.
    virtual Response exchangeBlocking(const Request& request) = 0;
    // False only when the system's network information says there is no connection; where it
    // cannot tell, the connection counts as present.
    virtual bool reachable() = 0;
};
