#include "CurlExchange.h"

#include "BodyDecoder.h"
#include "CurlMulti.h"
#include "NetworkState.h"
#include "platform/network/WebAddress.h"

#include <QDebug>

#include <algorithm>
#include <utility>

namespace {

// A kept connection unused this long is not asked again (servers close theirs after some seconds).
constexpr long keptIdleSeconds = 30;

// A header line may carry no line break of its own.
QByteArray oneLine(QByteArray text) { return text.replace('\r', ' ').replace('\n', ' '); }

// Headers that describe a request's body: they go with the body to another origin after a redirect.
bool describesBody(const QByteArray& lowerName)
{
    return lowerName == "content-type" || lowerName == "content-encoding" || lowerName == "content-language";
}

bool namedAs(const QByteArray& line, qsizetype nameSize, const char* name)
{
    return qstrnicmp(line.constData(), nameSize, name, qsizetype(qstrlen(name))) == 0;
}

} // namespace

CurlExchange::CurlExchange(const NetworkBackend::Request& request, CurlMulti* multi, NetworkState* state,
    std::shared_ptr<const Stop> stop, Done done)
    : request(request)
    , multi(multi)
    , state(state)
    , stop(std::move(stop))
    , done(std::move(done))
    , easy(multi->takeHandle())
{
    idle.setSingleShot(true);
    connect(&idle, &QTimer::timeout, this, &CurlExchange::idleTimeout);
}

CurlExchange::~CurlExchange()
{
    detach();
    if (easy)
        curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
}

void CurlExchange::start() { sendHop(); }

void CurlExchange::sendHop()
{
    if (finished)
        return;
    headBytes = 0;
    received = 0;
    unseen = 0;
    headComplete = false;
    passed = nullptr;
    refused = nullptr;
    fields = Fields();
    sendAgain = false;
    openedConnection = false;
    undecodable = false;
    decoder.reset();
    response = NetworkBackend::Response();
    if (!WebAddress::isFetchable(request.url)) {
        fail(QStringLiteral("Protocol \"%1\" is unknown").arg(request.url.scheme()));
        return;
    }
    configureHop();
    if (request.transferTimeoutMs > 0)
        idle.start(request.transferTimeoutMs);
    lastTraffic.start();
    attached = true;
    multi->add(this);
}

void CurlExchange::configureHop()
{
    // A handle fresh from the multi carries no options; a later hop's are cleared.
    if (std::exchange(configured, true))
        curl_easy_reset(easy);
    const QByteArray hopOrigin = originOf(request.url);
    if (origin.isEmpty())
        origin = hopOrigin; // the first hop's
    errorText[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, request.url.toEncoded(QUrl::RemoveFragment).constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A transfer taken out while its name lookup runs leaves the lookup's thread to end by itself:
    // otherwise libcurl's threaded resolver waits for getaddrinfo, which may take many seconds.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlExchange::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlExchange::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlExchange::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CurlExchange::onPrereq);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlExchange::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    multi->keepSockets(easy);
    // The trace channel (onDebug).
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &CurlExchange::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    // Bodies are decoded here (BodyDecoder), which tells a compressed stream cut short.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    // libcurl's own cookie engine stays off: its store has no bound (CookieStore keeps them).
    if (const QByteArray cookies = state->cookies.headerFor(request.url); !cookies.isEmpty())
        curl_easy_setopt(easy, CURLOPT_COOKIE, cookies.constData());
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, keptIdleSeconds);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, state->proxies.proxyFor(request.url, hopOrigin).constData());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, ""); // Qt's look-up has taken no_proxy into account
    // The system's certificates; a file named by SSL_CERT_FILE replaces them, as for OpenSSL.
    if (const QByteArray authorities = qgetenv("SSL_CERT_FILE"); !authorities.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, authorities.constData());

    const bool withBody = !request.body.isNull() || (request.method != "GET" && request.method != "HEAD");
    if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (withBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.constData() ? request.body.constData() : "");
        if (request.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
    } else if (request.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    // libcurl sends a request again when a kept connection fails before any answer byte: a body
    // goes only on a connection of its own, so it reaches the server at most once (maySend).
    if (withBody || freshConnection)
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);

    // The caller's headers go to the request's own origin; to another after a redirect only those
    // that describe the body sent again (credentials and the rest stay behind).
    curl_slist_free_all(std::exchange(headers, nullptr));
    QList<QByteArray> given;
    const bool sameOrigin = hopOrigin == origin;
    for (const auto& [name, value] : request.headers) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "transfer-encoding"
            || lower == "expect" || (!sameOrigin && !(withBody && describesBody(lower))))
            continue;
        given.append(lower);
        headers = curl_slist_append(headers, (oneLine(name) + ": " + oneLine(value)).constData());
    }
    if (!given.contains("accept-encoding"))
        headers = curl_slist_append(headers, QByteArray("Accept-Encoding: ").append(BodyDecoder::accepted).constData());
    if (!given.contains("accept-language"))
        headers = curl_slist_append(headers, ("Accept-Language: " + state->acceptLanguage).constData());
    if (!given.contains("user-agent"))
        headers = curl_slist_append(headers, "User-Agent: Mozilla/5.0");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
}

size_t CurlExchange::onHeader(char* data, size_t size, size_t count, void* self)
{
    const size_t bytes = size * count;
    return static_cast<CurlExchange*>(self)->takeHeaderLine(QByteArray::fromRawData(data, qsizetype(bytes))) ? bytes
                                                                                                             : 0;
}

// The final answer's head ends with its blank line (after a status of 200 or more, or a 101):
// there its framing is judged, its cookies kept and its content coding read, from the fields read
// as their lines came (readField). The head's bytes are counted in onDebug; the trailer of a
// chunked body, which only this callback sees, is counted here.
bool CurlExchange::takeHeaderLine(const QByteArray& line)
{
    if (passed)
        return false;
    if (headComplete) {
        headBytes += line.size();
        if (headBytes > headerMaxBytes)
            passed = "reply header over the size limit";
        return !passed;
    }
    if (line != "\r\n" && line != "\n") {
        readField(line);
        return true;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 && status != 101)
        return true; // an interim answer's end
    headComplete = true;
    response.httpStatus = int(status);
    refused = framingFault(status);
    if (refused)
        return false;
    state->cookies.take(request.url, fields.setCookie);
    decoder = std::make_unique<BodyDecoder>(fields.contentEncoding.join(','));
    fields = Fields();
    return true;
}

// Keeps the value of a head line whose field the exchange reads, in order, each line once: the
// head is read in time linear in its length however often a name repeats (libcurl's header API
// walks the whole head for each value it gives). A status line starts another answer's head (an
// interim answer's fields are not the final answer's); a line that begins with a space or a tab
// continues the line before (a folded line), as libcurl unfolds it: one space between the parts.
void CurlExchange::readField(const QByteArray& line)
{
    if (namedAs(line, qMin<qsizetype>(line.size(), 5), "HTTP/")) { // as libcurl tells one, in any case
        fields = Fields();
        return;
    }
    if (line.startsWith(' ') || line.startsWith('\t')) {
        const QByteArray more = line.trimmed();
        if (fields.last && !more.isEmpty())
            fields.last->last() = (fields.last->last() + ' ' + more).trimmed();
        return;
    }
    fields.last = nullptr;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return;
    for (auto [name, values] : { std::pair { "Set-Cookie", &fields.setCookie },
             std::pair { "Content-Encoding", &fields.contentEncoding },
             std::pair { "Content-Length", &fields.contentLength },
             std::pair { "Transfer-Encoding", &fields.transferEncoding } }) {
        if (namedAs(line, colon, name)) {
            values->append(line.mid(colon + 1).trimmed());
            fields.last = values;
            return;
        }
    }
}

// Framing that HTTP/1.1 calls an error and libcurl 7.88 takes as it comes (the last of two
// lengths, the digits a length starts with, the coded bytes of a transfer coding it does not
// know, what follows a switch of protocols as the body); nullptr when there is none.
const char* CurlExchange::framingFault(long status) const
{
    if (status == 101)
        return "The server switched protocols unasked";
    const QList<QByteArray>& lengths = fields.contentLength;
    for (const QByteArray& length : lengths) {
        if (length.isEmpty() || !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return "The answer's Content-Length is not a number";
        if (length != lengths.first())
            return "The answer has differing Content-Length headers";
    }
    QList<QByteArray> codings;
    for (const QByteArray& value : fields.transferEncoding)
        for (const QByteArray& coding : value.split(','))
            if (!coding.trimmed().isEmpty())
                codings.append(coding.trimmed().toLower());
    if (!codings.isEmpty() && codings != QList<QByteArray> { "chunked" })
        return "The answer's transfer coding is not understood";
    return nullptr;
}

size_t CurlExchange::onBody(char* data, size_t size, size_t count, void* self)
{
    const size_t bytes = size * count;
    return static_cast<CurlExchange*>(self)->takeBody(data, bytes) ? bytes : 0;
}

// Body bytes as libcurl hands them on (framing taken off), decoded and counted against the cap.
bool CurlExchange::takeBody(const char* data, size_t size)
{
    if (passed || undecodable || !decoder)
        return false;
    if (!decoder->decode(data, qsizetype(size), response.body, request.maxBytes)) {
        undecodable = true;
        return false;
    }
    if (response.body.size() > request.maxBytes) {
        passed = "decoded body over the size cap";
        return false;
    }
    return true;
}

int CurlExchange::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Ends the transfer when the debug callback found a bound passed, or when the caller is done
    // with it (deadline, abort, exit); libcurl calls this inside its own loops too.
    auto* exchange = static_cast<CurlExchange*>(self);
    // libcurl reads some bytes for itself, without handing them on: a proxy's answer body to CONNECT
    // (a 407's, say), which 7.88 reads a byte at a time, calling this once a byte, as long as the
    // socket has more. Calls in a row with nothing handed on are counted as such bytes, bounded as a
    // head is: such a body is a short page, and a larger bound would be CPU the one thread spends.
    if (++exchange->unseen > proxyAnswerMaxBytes && !exchange->passed)
        exchange->passed = "proxy's answer to CONNECT over the size limit";
    return exchange->passed || exchange->stop->due() ? 1 : 0;
}

// The trace channel (CURLOPT_VERBOSE's debug callback), the one place the module depends on it.
// libcurl 7.88 hands it every head line it reads before handing the line on (HEADER_IN), a
// proxy's answer to CONNECT included, which no other callback sees; and the bytes it reads for a
// body before it takes chunk framing and trailer off (DATA_IN). Both are counted against their
// bound here (the progress callback, which libcurl calls while it reads even a CONNECT answer,
// ends the transfer), and any traffic is a sign of life for the idle time-out.
int CurlExchange::onDebug(CURL*, curl_infotype type, char*, size_t size, void* self)
{
    auto* exchange = static_cast<CurlExchange*>(self);
    switch (type) {
    case CURLINFO_HEADER_IN:
        exchange->unseen = 0;
        exchange->headBytes += qint64(size);
        if (exchange->headBytes > headerMaxBytes && !exchange->passed)
            exchange->passed = "reply header over the size limit";
        break;
    case CURLINFO_DATA_IN:
        exchange->unseen = 0;
        exchange->received += qint64(size);
        if (exchange->received > exchange->request.maxBytes && !exchange->passed)
            exchange->passed = "body over the size cap";
        break;
    case CURLINFO_HEADER_OUT:
    case CURLINFO_DATA_OUT:
        exchange->unseen = 0;
        break;
    default:
        return 0;
    }
    exchange->lastTraffic.start();
    return 0;
}

// The idle timer is set once a hop, not again at each sign of life (that would cost a timer's
// registration for every head line): when it fires early, it waits out the rest.
void CurlExchange::idleTimeout()
{
    const qint64 quietMs = lastTraffic.elapsed();
    if (quietMs < request.transferTimeoutMs)
        idle.start(int(request.transferTimeoutMs - quietMs));
    else
        fail(QStringLiteral("Connection timed out"));
}

int CurlExchange::onPrereq(void* self, char*, char*, int, int localPort)
{
    return static_cast<CurlExchange*>(self)->maySend(localPort) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

curl_socket_t CurlExchange::onOpenSocket(void* self, curlsocktype, curl_sockaddr* address)
{
    auto* exchange = static_cast<CurlExchange*>(self);
    exchange->openedConnection = true;
    return exchange->multi->openSocket(*address);
}

// libcurl asks before each sending of the hop's request, on a new or a kept connection. When a
// kept connection fails before any answer byte, it sends the request again by itself, on another
// kept connection while there is one, up to five times. Here a request is sent at most twice, the
// second time on a new connection, and never on a kept connection with bytes waiting (they would
// be read as the answer's start): such a sending is stopped before anything goes out, and the
// hop goes again on a new connection (transferDone).
bool CurlExchange::maySend(int localPort)
{
    const bool kept = !std::exchange(openedConnection, false);
    if (kept && multi->keptConnectionHoldsBytes(localPort)) {
        sendAgain = true;
        return false;
    }
    if (sends == 0 || (sends == 1 && !kept)) {
        ++sends;
        return true;
    }
    sendAgain = sends == 1;
    return false;
}

void CurlExchange::transferDone(CURLcode result)
{
    detach();
    if (passed) {
        endByLimit(passed);
    } else if (refused) {
        fail(QString::fromLatin1(refused));
    } else if (sendAgain && !freshConnection) {
        freshConnection = true;
        sendHop();
    } else if (sendAgain) {
        fail(QStringLiteral("Connection closed"));
    } else if (undecodable) {
        fail(QStringLiteral("The body's content coding is not understood"));
    } else if (result == CURLE_FILESIZE_EXCEEDED) {
        endByLimit("declared body over the size cap");
    } else if (result == CURLE_OUT_OF_MEMORY && !headComplete) {
        // libcurl's own bound on one header line (100 KiB): the head is over its size too.
        endByLimit("reply header over the size limit");
    } else if (result != CURLE_OK) {
        fail(errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result)));
    } else if (decoder && !decoder->complete()) {
        fail(QStringLiteral("The compressed body ended before its end"));
    } else {
        const int status = response.httpStatus;
        char* target = nullptr;
        if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308)
            && curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) {
            redirect(QUrl::fromEncoded(target));
            return;
        }
        response.complete = true;
        // The transfer ended as it should: its handle serves the multi's next exchange, which
        // spares it libcurl's set-up and clean-up of a handle.
        multi->giveBack(std::exchange(easy, nullptr));
        finish();
    }
}

// To the address libcurl resolved from the answer's Location.
void CurlExchange::redirect(const QUrl& target)
{
    const int status = response.httpStatus;
    if (++redirects > maxRedirects) {
        fail(QStringLiteral("Too many redirects"));
        return;
    }
    if (!WebAddress::isFetchable(target)) {
        fail(QStringLiteral("Redirected to an address that is not http or https"));
        return;
    }
    if (request.url.scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http")) {
        fail(QStringLiteral("Insecure redirect"));
        return;
    }
    if ((status == 303 && request.method != "HEAD") || ((status == 301 || status == 302) && request.method == "POST")) {
        request.method = "GET";
        request.body = QByteArray();
    }
    request.url = target;
    sends = 0;
    freshConnection = false;
    sendHop();
}

void CurlExchange::endByLimit(const char* why)
{
    if (finished)
        return;
    qWarning().noquote() << "request ended:" << why << request.url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    response.limitPassed = true;
    fail(QStringLiteral("Request ended: %1").arg(QLatin1String(why)));
}

void CurlExchange::fail(const QString& text)
{
    if (finished)
        return;
    response.errorString = text;
    response.complete = false;
    response.httpStatus = 0;
    response.body = QByteArray();
    finish();
}

void CurlExchange::finish()
{
    if (finished)
        return;
    finished = true;
    idle.stop();
    detach();
    decoder.reset();
    if (response.body.isNull())
        response.body = QByteArray("");
    // Last: the handler may delete this exchange.
    if (Done handler = std::exchange(done, nullptr))
        handler(std::exchange(response, NetworkBackend::Response()));
}

// Takes the transfer off the multi handle: an unfinished one ends and its connection closes.
void CurlExchange::detach()
{
    if (std::exchange(attached, false))
        multi->remove(this);
}
