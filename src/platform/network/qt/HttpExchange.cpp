/*
 * Carries one HTTP/1.1 request and its redirects over connections from HttpConnections, reading
 * the answer as it arrives. start arms the deadline and queues sendHop, which resets the
 * per-answer state and asks for a connection; attach connects the socket's signals and writes the
 * request once the socket is connected or encrypted. readAvailable feeds takeHead, which finds the
 * end of the head, skips 1xx answers and lets parseHead choose the framing; takeBody and
 * takeChunked then pass body bytes through deliver into the decoder. bodyComplete hands the socket
 * back, kept only when keepAlive, and either sends the next hop or finishes. Every error path ends
 * in finish through fail or endByLimit, and finish runs done at most once.
 */
#include "HttpExchange.h"

#include "HttpBodyDecoder.h"
#include "HttpConnections.h"
#include "platform/network/WebAddress.h"

#include <QAbstractSocket>
#include <QDebug>
#include <QLocale>
#include <QNetworkReply>
#include <QSslSocket>

#include <utility>

namespace {

// Bounds a chunk-size line or the line after a chunk's data. A longer line fails as a protocol
// error, so chunkLine stops growing.
constexpr qsizetype chunkLineMaxBytes = 4096;

// The languages the request accepts, as Qt Network sends them.
QByteArray acceptLanguage()
{
    // For example, a system locale of "de_DE" gives "de-DE,en,*", "en_GB" gives "en-GB,*", and the
    // C locale gives "en,*".
    QString name = QLocale::system().name();
    if (name == QLatin1String("C"))
        return "en,*";
    name.replace('_', '-');
    return (name.startsWith(QLatin1String("en")) ? name + QLatin1String(",*") : name + QLatin1String(",en,*"))
        .toLatin1();
}

// An answer's error status as Qt Network reports it.
QNetworkReply::NetworkError statusError(int status)
{
    // Statuses below 400 map to NoError, so only 4xx and 5xx statuses set networkError; for
    // example, 429 gives UnknownContentError and 502 gives UnknownServerError.
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        if (status >= 500)
            return QNetworkReply::UnknownServerError;
        return status >= 400 ? QNetworkReply::UnknownContentError : QNetworkReply::NoError;
    }
}

QNetworkReply::NetworkError socketError(QAbstractSocket::SocketError error)
{
    // Any socket error not listed becomes UnknownNetworkError.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// A header or request line may carry no line break of its own.
QByteArray oneLine(QByteArray text) { return text.replace('\r', ' ').replace('\n', ' '); }

} // namespace

HttpExchange::HttpExchange(const NetworkBackend::Request& request, HttpConnections* connections, Done done)
    : request(request)
    , connections(connections)
    , done(std::move(done))
{
    // Both timers are single-shot. A passed deadline counts as a bound passed (limitPassed), while
    // the idle timer reports a plain TimeoutError.
    deadline.setSingleShot(true);
    idle.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] { endByLimit("deadline passed"); });
    connect(&idle, &QTimer::timeout, this,
        [this] { fail(QNetworkReply::TimeoutError, QStringLiteral("Connection timed out")); });
}

HttpExchange::~HttpExchange()
{
    // Takes this out of every queue and closes any socket unkept, because an answer may be half
    // read.
    connections->cancel(this);
    releaseSocket(false);
}

void HttpExchange::start()
{
    // Armed once for the whole exchange, so every hop and every wait for a connection count
    // against it; a negative deadline is treated as 0.
    deadline.start(qMax(0, request.deadlineMs));
    // Queued, so done never runs inside start(), even when sendHop fails at once on an unfetchable
    // address.
    QMetaObject::invokeMethod(this, &HttpExchange::sendHop, Qt::QueuedConnection);
}

void HttpExchange::sendHop()
{
    // Covers a deadline passed before the queued call runs.
    if (phase == Phase::Finished)
        return;
    // Per-answer state is reset here because redirect and the retry in connectionClosed run
    // sendHop again on the same object.
    phase = Phase::Waiting;
    head.clear();
    headScanned = 0;
    interimBytes = 0;
    answerStarted = false;
    location.clear();
    received = 0;
    decoder.reset();
    response = NetworkBackend::Response();
    if (!WebAddress::isFetchable(request.url)) {
        fail(QNetworkReply::ProtocolUnknownError,
            QStringLiteral("Protocol \"%1\" is unknown").arg(request.url.scheme()));
        return;
    }
    // The idle timer also runs while the exchange waits in the connection queue.
    touch();
    connections->acquire(
        request.url, this, [this](QAbstractSocket* connection, bool wasKept) { attach(connection, wasKept); });
}

void HttpExchange::attach(QAbstractSocket* connection, bool wasKept)
{
    // Every connection targets this, so releaseSocket's disconnect(this) removes all of them
    // before the socket goes back to the pool.
    socket = connection;
    reused = wasKept;
    connect(socket, &QAbstractSocket::readyRead, this, &HttpExchange::readAvailable);
    connect(socket, &QAbstractSocket::bytesWritten, this, &HttpExchange::touch);
    connect(socket, &QAbstractSocket::disconnected, this, &HttpExchange::connectionClosed);
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::socketFailed);
    // A TLS socket is ready once encrypted and a plain one once connected; a reused socket is
    // already ready and the request is written at once.
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        if (!tls->isEncrypted()) {
            connect(tls, &QSslSocket::encrypted, this, &HttpExchange::writeRequest);
            return;
        }
    } else if (socket->state() != QAbstractSocket::ConnectedState) {
        connect(socket, &QAbstractSocket::connected, this, &HttpExchange::writeRequest);
        return;
    }
    writeRequest();
}

void HttpExchange::writeRequest()
{
    // From here on readAvailable takes bytes; while in Waiting it ignores them.
    phase = Phase::Head;
    touch();
    const QUrl& url = request.url;
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());

    QByteArray out = oneLine(request.method) + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    QList<QByteArray> given;
    // These four headers are written by this method itself, so the caller's versions are dropped.
    // Lowercased names let the checks below see which default headers the caller already gave.
    for (const auto& [name, value] : request.headers) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "transfer-encoding")
            continue;
        given.append(lower);
        out += oneLine(name) + ": " + oneLine(value) + "\r\n";
    }
    // A body is framed when one is given, or for any method but GET and HEAD, so an empty POST
    // still sends "Content-Length: 0".
    const bool withBody = !request.body.isNull() || (request.method != "GET" && request.method != "HEAD");
    if (withBody) {
        if (!request.body.isEmpty() && !given.contains("content-type"))
            out += "Content-Type: application/x-www-form-urlencoded\r\n";
        out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    }
    out += "Connection: keep-alive\r\n";
    if (!given.contains("accept-encoding"))
        out += "Accept-Encoding: gzip, deflate\r\n";
    if (!given.contains("accept-language"))
        out += "Accept-Language: " + acceptLanguage() + "\r\n";
    if (!given.contains("user-agent"))
        out += "User-Agent: Mozilla/5.0\r\n";
    out += "\r\n";
    if (withBody)
        out += request.body;
    // Written in one call; each later bytesWritten signal re-arms the idle timer.
    socket->write(out);
}

void HttpExchange::readAvailable()
{
    // At most what the socket read ahead: the thread goes back to its other events after it.
    while (socket && (phase == Phase::Head || phase == Phase::Body) && socket->bytesAvailable() > 0) {
        // answerStarted records that the server has sent something, which rules out the retry in
        // connectionClosed.
        QByteArray data = socket->read(socket->bytesAvailable());
        answerStarted = true;
        touch();
        // takeHead leaves the bytes after the head in data, so a read holding both the head and
        // the start of the body goes on into takeBody.
        if (phase == Phase::Head && !takeHead(data))
            return;
        if (phase == Phase::Body && !data.isEmpty())
            takeBody(data);
    }
}

// Collects the answer's head; once it is complete, data keeps what follows it. False while the
// head is incomplete or when the exchange has ended.
bool HttpExchange::takeHead(QByteArray& data)
{
    // The search restarts 2 bytes before the end of what was already scanned, so a blank line
    // split across reads is still found; with 100 bytes scanned, it restarts at 98.
    head += data;
    data.clear();
    for (;;) {
        const qsizetype from = qMax<qsizetype>(0, headScanned - 2);
        const qsizetype crlf = head.indexOf("\n\r\n", from);
        const qsizetype lf = head.indexOf("\n\n", from);
        qsizetype end = -1;
        // Whichever blank line comes first ends the head, CRLF or bare LF; end points just past
        // it.
        if (crlf >= 0 && (lf < 0 || crlf < lf))
            end = crlf + 3;
        else if (lf >= 0)
            end = lf + 2;
        // Interim answers count towards the bound too: a server cannot send them without end.
        if (interimBytes + (end < 0 ? head.size() : end) > headerMaxBytes) {
            endByLimit("reply header over the size limit");
            return false;
        }
        // The check above already bounded the incomplete head, so the method only records how far
        // it scanned.
        if (end < 0) {
            headScanned = head.size();
            return false;
        }
        // Bytes after the head are split off first, because parseHead works on head alone.
        QByteArray rest = head.mid(end);
        head.truncate(end);
        if (!parseHead())
            return false;
        head.clear();
        headScanned = 0;
        // For a 1xx answer such as "100 Continue", its bytes are added to interimBytes and the
        // rest is scanned as the next head in the same call.
        if (response.httpStatus >= 100 && response.httpStatus < 200) {
            interimBytes += end;
            head = std::move(rest); // an interim answer: the real one follows
            continue;
        }
        data = std::move(rest);
        // Framing::None means HEAD, 204, 304 or a zero length, so the answer is complete now, and
        // false stops readAvailable's loop.
        if (framing == Framing::None) {
            bodyComplete();
            return false;
        }
        phase = Phase::Body;
        return true;
    }
}

bool HttpExchange::parseHead()
{
    // The status line must be "HTTP/1.1 " or "HTTP/1.0 ", then three digits, then its end or a
    // space; "HTTP/1.1 200 OK" gives 200 with reason "OK".
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    const QByteArray& statusLine = lines.first();
    const bool http11 = statusLine.startsWith("HTTP/1.1 ");
    bool ok = (http11 || statusLine.startsWith("HTTP/1.0 ")) && statusLine.size() >= 12;
    const int status = ok ? statusLine.mid(9, 3).toInt(&ok) : 0;
    if (!ok || status < 100 || status > 999 || (statusLine.size() > 12 && statusLine.at(12) != ' ')) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("The server's answer is not HTTP/1.x"));
        return false;
    }
    if (status == 101) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("The server switched protocols unasked"));
        return false;
    }
    response.hasHttpStatus = true;
    response.httpStatus = status;
    // Empty when the status line is exactly 12 bytes.
    const QByteArray reason = statusLine.mid(13);

    // Header lines; a line that begins with a space or a tab continues the one before it.
    QList<std::pair<QByteArray, QByteArray>> fields;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.isEmpty())
            continue;
        if ((line.startsWith(' ') || line.startsWith('\t')) && !fields.isEmpty()) {
            fields.last().second += ' ' + line.trimmed();
            continue;
        }
        // A line without a colon, or one that starts with a colon, is skipped.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            fields.append({ line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed() });
    }
    QByteArray length;
    QByteArray transfer;
    QByteArray coding;
    QByteArray connection;
    location.clear();
    // Repeated Content-Length values must match. Transfer-Encoding and Connection values are
    // joined with commas, and a later Content-Encoding or Location replaces an earlier one.
    for (const auto& [name, value] : fields) {
        if (name == "content-length") {
            if (!length.isNull() && length != value) {
                fail(QNetworkReply::ProtocolFailure, QStringLiteral("Two different lengths of one body"));
                return false;
            }
            length = value;
        } else if (name == "transfer-encoding") {
            transfer += (transfer.isEmpty() ? "" : ",") + value.toLower();
        } else if (name == "content-encoding") {
            coding = value;
        } else if (name == "connection") {
            connection += ',' + value.toLower();
        } else if (name == "location") {
            location = value;
        }
    }
    // HTTP/1.1 keeps the connection unless "close" appears; HTTP/1.0 keeps it only when
    // "keep-alive" appears.
    keepAlive = http11 ? !connection.contains("close") : connection.contains("keep-alive");
    // Transfer-Encoding takes precedence over Content-Length, and chunked framing applies only
    // when chunked is the last coding: "gzip, chunked" is read as chunks and "chunked, gzip" until
    // the close. With neither header, the body runs until the close.
    if (request.method == "HEAD" || status < 200 || status == 204 || status == 304) {
        framing = Framing::None;
    } else if (!transfer.isEmpty()) {
        framing = transfer.split(',').last().trimmed() == "chunked" ? Framing::Chunked : Framing::UntilClosed;
        chunkPart = ChunkPart::Size;
        chunkLine.clear();
        trailerBytes = 0;
    } else if (!length.isNull()) {
        bool valid = false;
        remaining = length.toLongLong(&valid);
        // toLongLong accepts a leading '+', so it is rejected here; "+5", "-1" and "5x" all fail.
        if (!valid || remaining < 0 || length.startsWith('+')) {
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("The body's length is not a number"));
            return false;
        }
        // A declared length over the cap ends the exchange before any body byte is read.
        if (remaining > request.maxBytes) {
            endByLimit("declared body over the size cap");
            return false;
        }
        framing = remaining == 0 ? Framing::None : Framing::Length;
    } else {
        framing = Framing::UntilClosed;
    }
    // A body that ends only at the close uses up the connection.
    if (framing == Framing::UntilClosed)
        keepAlive = false;
    // An error status still reads its body; the error is only recorded in the response. For
    // example, 404 gives ContentNotFoundError, and the body is still read.
    if (const QNetworkReply::NetworkError error = statusError(status); error != QNetworkReply::NoError) {
        response.networkError = error;
        response.errorString = QStringLiteral("Error transferring %1 - server replied: %2")
                                   .arg(request.url.toString(QUrl::RemoveUserInfo), QString::fromLatin1(reason));
    }
    // A new decoder for each answer, so no state carries over from a 1xx answer or an earlier hop.
    decoder = std::make_unique<HttpBodyDecoder>(coding);
    return true;
}

void HttpExchange::takeBody(const QByteArray& data)
{
    if (framing == Framing::Chunked) {
        takeChunked(data);
    } else if (framing == Framing::UntilClosed) {
        deliver(data.constData(), data.size());
    } else {
        // With remaining at 10 and 25 bytes read, 10 are delivered, the body completes, and
        // keepAlive turns false.
        const qsizetype take = qsizetype(qMin<qint64>(data.size(), remaining));
        if (!deliver(data.constData(), take))
            return;
        remaining -= take;
        if (take < data.size())
            keepAlive = false; // more than the body: the connection is not fit for another request
        if (remaining == 0)
            bodyComplete();
    }
}

// The state runs Size line, then remaining bytes of Data, then the DataEnd line, then back to
// Size; a size of 0 leads to Trailer lines until an empty one. "5\r\nhello\r\n0\r\n\r\n" passes
// through each state once. A line cut off by the end of a read waits in chunkLine.
void HttpExchange::takeChunked(const QByteArray& data)
{
    qsizetype at = 0;
    while (at < data.size() && phase == Phase::Body) {
        if (chunkPart == ChunkPart::Data) {
            const qsizetype take = qsizetype(qMin<qint64>(data.size() - at, remaining));
            if (!deliver(data.constData() + at, take))
                return;
            at += take;
            remaining -= take;
            if (remaining == 0)
                chunkPart = ChunkPart::DataEnd;
            continue;
        }
        // The other parts are lines: a chunk's size, the line break after its data, the trailer.
        const qsizetype lineEnd = data.indexOf('\n', at);
        // With no line break, mid(at, -1) takes the rest of data.
        chunkLine += data.mid(at, lineEnd < 0 ? -1 : lineEnd - at);
        at = lineEnd < 0 ? data.size() : lineEnd + 1;
        // Trailer lines are bounded together with trailerBytes by headerMaxBytes; every other line
        // is bounded on its own.
        if (chunkPart == ChunkPart::Trailer ? trailerBytes + chunkLine.size() > headerMaxBytes
                                            : chunkLine.size() > chunkLineMaxBytes) {
            if (chunkPart == ChunkPart::Trailer)
                endByLimit("reply header over the size limit");
            else
                fail(QNetworkReply::ProtocolFailure, QStringLiteral("A chunk's size line is too long"));
            return;
        }
        if (lineEnd < 0)
            return;
        const QByteArray line = std::exchange(chunkLine, QByteArray()).trimmed();
        // The line after a chunk's data only moves the state back to Size.
        if (chunkPart == ChunkPart::DataEnd) {
            chunkPart = ChunkPart::Size;
        } else if (chunkPart == ChunkPart::Size) {
            const qsizetype extension = line.indexOf(';');
            bool valid = false;
            // Read as hex, ignoring any extension after ';', so "1a;name=x" gives 26.
            remaining = (extension < 0 ? line : line.left(extension)).trimmed().toLongLong(&valid, 16);
            if (!valid || remaining < 0) {
                fail(QNetworkReply::ProtocolFailure, QStringLiteral("A chunk's size is not a number"));
                return;
            }
            chunkPart = remaining == 0 ? ChunkPart::Trailer : ChunkPart::Data;
        } else if (line.isEmpty()) {
            // Bytes after the terminating empty line make the connection unfit for reuse.
            if (at < data.size())
                keepAlive = false;
            bodyComplete();
            return;
        } else {
            trailerBytes += line.size();
        }
    }
}

// Takes body bytes: counted as received and as decoded against the cap. False when the exchange
// has ended.
bool HttpExchange::deliver(const char* data, qsizetype size)
{
    // Counts bytes as received, before decoding, so both the encoded and the decoded size are held
    // to maxBytes.
    received += size;
    if (received > request.maxBytes) {
        endByLimit("body over the size cap");
        return false;
    }
    if (!decoder->decode(data, size, response.body, request.maxBytes)) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("Decompression failed"));
        return false;
    }
    // decode stops appending once the limit is passed, and this check then ends the exchange.
    if (response.body.size() > request.maxBytes) {
        endByLimit("decoded body over the size cap");
        return false;
    }
    return true;
}

void HttpExchange::bodyComplete()
{
    const int status = response.httpStatus;
    const bool redirected
        = (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && !location.isEmpty();
    // Released before the redirect, so a next hop to the same server can take this socket straight
    // from the pool.
    releaseSocket(keepAlive);
    if (redirected)
        redirect();
    else
        finish();
}

void HttpExchange::redirect()
{
    const int status = response.httpStatus;
    const QUrl target = request.url.resolved(QUrl(QString::fromUtf8(location)));
    // Counts across the whole exchange, so the 51st redirect fails.
    if (++redirects > maxRedirects) {
        fail(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects"));
        return;
    }
    if (!WebAddress::isFetchable(target)) {
        fail(QNetworkReply::ProtocolUnknownError, QStringLiteral("Redirected to an address that is not http or https"));
        return;
    }
    if (request.url.scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http")) {
        fail(QNetworkReply::InsecureRedirectError, QStringLiteral("Insecure redirect"));
        return;
    }
    // 303 turns any method but HEAD into GET, while 301 and 302 only turn POST into GET. The body
    // becomes null, so the GET hop sends no body.
    if ((status == 303 && request.method != "HEAD") || ((status == 301 || status == 302) && request.method == "POST")) {
        request.method = "GET";
        request.body = QByteArray();
    }
    request.url = target;
    // Reset so that each hop may retry once on a kept connection its server closed.
    retried = false;
    sendHop();
}

void HttpExchange::connectionClosed()
{
    if (phase == Phase::Finished || !socket)
        return;
    readAvailable(); // what came before the close
    if (phase == Phase::Finished || !socket)
        return;
    // For a body that runs until the close, the close is its normal end.
    if (phase == Phase::Body && framing == Framing::UntilClosed) {
        keepAlive = false;
        bodyComplete();
        return;
    }
    // A kept connection that its server closed just as it was asked again: once on a new one.
    if (phase != Phase::Body && !answerStarted && reused && !retried) {
        retried = true;
        releaseSocket(false);
        sendHop();
        return;
    }
    // Every other close fails, including a Length or chunked body cut short.
    fail(QNetworkReply::RemoteHostClosedError, QStringLiteral("Connection closed"));
}

void HttpExchange::socketFailed()
{
    if (phase == Phase::Finished || !socket)
        return;
    // Sent through connectionClosed, so a close is handled the same way whether the error or the
    // disconnected signal comes first.
    if (socket->error() == QAbstractSocket::RemoteHostClosedError) {
        connectionClosed();
        return;
    }
    fail(socketError(socket->error()), socket->errorString());
}

void HttpExchange::touch()
{
    // Restarted on each sign of progress; a time-out of zero or less leaves the timer off.
    if (request.transferTimeoutMs > 0)
        idle.start(request.transferTimeoutMs);
}

void HttpExchange::endByLimit(const char* why)
{
    if (phase == Phase::Finished)
        return;
    // The logged address leaves out the query and user info.
    qWarning().noquote() << "request ended:" << why << request.url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    // Not reached after finish, because of the check above, so limitPassed never changes a
    // response already handed over.
    response.limitPassed = true;
    fail(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

void HttpExchange::fail(int error, const QString& text)
{
    if (phase == Phase::Finished)
        return;
    response.networkError = error;
    response.errorString = text;
    // A failed exchange never hands over a partial body, and its socket is closed unkept because
    // the stream's state is unknown.
    response.body = QByteArray();
    releaseSocket(false);
    finish();
}

void HttpExchange::finish()
{
    if (phase == Phase::Finished)
        return;
    phase = Phase::Finished;
    deadline.stop();
    idle.stop();
    // Needed when finish runs while the exchange still waits for a connection, for example when
    // the deadline passes in the queue.
    connections->cancel(this);
    releaseSocket(false);
    head = QByteArray();
    chunkLine = QByteArray();
    decoder.reset();
    // A finished response's body is never null.
    if (response.body.isNull())
        response.body = QByteArray("");
    // Last: the handler may delete this exchange.
    if (Done handler = std::exchange(done, nullptr))
        handler(std::exchange(response, NetworkBackend::Response()));
}

void HttpExchange::releaseSocket(bool keep)
{
    if (!socket)
        return;
    // The member is cleared first, so a call that re-enters during release finds no socket.
    QAbstractSocket* connection = std::exchange(socket, nullptr);
    // release expects the user's signal connections undone before the pool takes the socket.
    connection->disconnect(this);
    connections->release(connection, keep);
}
