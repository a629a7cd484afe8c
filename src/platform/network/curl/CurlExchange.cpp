#include "CurlExchange.h"

#include "BodyDecoder.h"
#include "CurlMulti.h"
#include "platform/network/WebAddress.h"

#include <QDebug>
#include <QHash>
#include <QLocale>
#include <QNetworkProxyFactory>

#include <mutex>
#include <utility>

namespace {

// A kept connection unused this long is not asked again (servers close theirs after some seconds).
constexpr long keptIdleSeconds = 30;

// The languages the request accepts, as Qt Network sends them.
QByteArray acceptLanguage()
{
    QString name = QLocale::system().name();
    if (name == QLatin1String("C"))
        return "en,*";
    name.replace('_', '-');
    return (name.startsWith(QLatin1String("en")) ? name + QLatin1String(",*") : name + QLatin1String(",en,*"))
        .toLatin1();
}

QByteArray originOf(const QUrl& url)
{
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    return (url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':')
        + QString::number(url.port(defaultPort)))
        .toUtf8();
}

// A header line may carry no line break of its own.
QByteArray oneLine(QByteArray text) { return text.replace('\r', ' ').replace('\n', ' '); }

// The proxy of the desktop's setting for the address, as libcurl names it: "" for none. Asked
// once per origin for the program's life (the system's look-up may read files or ask a helper).
QByteArray desktopProxy(const QUrl& url)
{
    static std::mutex lock;
    static QHash<QByteArray, QByteArray> known;
    const QByteArray key = originOf(url);
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (const auto found = known.constFind(key); found != known.constEnd())
            return *found;
    }
    QByteArray proxy = "";
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    if (!proxies.isEmpty()) {
        const QNetworkProxy& first = proxies.first();
        QUrl address;
        if (first.type() == QNetworkProxy::HttpProxy)
            address.setScheme(QStringLiteral("http"));
        else if (first.type() == QNetworkProxy::Socks5Proxy)
            address.setScheme(QStringLiteral("socks5h"));
        if (!address.scheme().isEmpty()) {
            address.setHost(first.hostName());
            address.setPort(first.port());
            address.setUserName(first.user());
            address.setPassword(first.password());
            proxy = address.toEncoded();
        }
    }
    const std::lock_guard<std::mutex> guard(lock);
    known.insert(key, proxy);
    return proxy;
}

// Proxies set in the environment are read by libcurl itself for every transfer (no_proxy too);
// otherwise the desktop's setting applies.
void applyProxy(CURL* easy, const QUrl& url)
{
    for (const char* name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        if (qEnvironmentVariableIsSet(name))
            return;
    curl_easy_setopt(easy, CURLOPT_PROXY, desktopProxy(url).constData());
}

} // namespace

CurlExchange::CurlExchange(
    const NetworkBackend::Request& request, CurlMulti* multi, std::shared_ptr<const Stop> stop, Done done)
    : request(request)
    , origin(originOf(request.url))
    , multi(multi)
    , stop(std::move(stop))
    , done(std::move(done))
    , easy(curl_easy_init())
{
    idle.setSingleShot(true);
    connect(&idle, &QTimer::timeout, this, [this] { fail(QStringLiteral("Connection timed out")); });
}

CurlExchange::~CurlExchange()
{
    detach();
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
    location.clear();
    coding.clear();
    passed = nullptr;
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
    attached = true;
    multi->add(this);
}

void CurlExchange::configureHop()
{
    curl_easy_reset(easy);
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
    // The debug callback sees the bytes as they come off the connection (chunk framing included)
    // and every sign of life of the transfer.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &CurlExchange::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    // Bodies are decoded here (BodyDecoder), which tells a compressed stream cut short.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    curl_easy_setopt(easy, CURLOPT_SHARE, CurlMulti::cookies());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, keptIdleSeconds);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    applyProxy(easy, request.url);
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
        // libcurl sends a request again when a kept connection fails before any answer byte; a
        // body goes only on a connection of its own, so it reaches the server at most once.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    } else if (request.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }

    // The caller's headers go to the request's own origin only, never on to another after a redirect.
    curl_slist_free_all(std::exchange(headers, nullptr));
    QList<QByteArray> given;
    if (originOf(request.url) == origin) {
        for (const auto& [name, value] : request.headers) {
            const QByteArray lower = name.toLower();
            if (lower == "host" || lower == "content-length" || lower == "connection"
                || lower == "transfer-encoding" || lower == "expect")
                continue;
            given.append(lower);
            headers = curl_slist_append(headers, (oneLine(name) + ": " + oneLine(value)).constData());
        }
    }
    if (!given.contains("accept-encoding"))
        headers = curl_slist_append(headers, QByteArray("Accept-Encoding: ").append(BodyDecoder::accepted).constData());
    if (!given.contains("accept-language"))
        headers = curl_slist_append(headers, ("Accept-Language: " + acceptLanguage()).constData());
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

// Every line of the head counts towards its bound: interim answers and the trailer too.
bool CurlExchange::takeHeaderLine(const QByteArray& line)
{
    headBytes += line.size();
    if (headBytes > headerMaxBytes) {
        passed = "reply header over the size limit";
        return false;
    }
    if (headComplete)
        return true; // the trailer of a chunked body
    if (line.startsWith("HTTP/")) {
        // A status line: an interim answer's head, or the final one, starts here.
        const QList<QByteArray> words = line.simplified().split(' ');
        response.httpStatus = words.value(1).toInt();
        location.clear();
        coding.clear();
        return true;
    }
    const QByteArray text = line.trimmed();
    if (text.isEmpty()) {
        if (response.httpStatus >= 200) {
            headComplete = true;
            decoder = std::make_unique<BodyDecoder>(coding);
        }
        return true;
    }
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return true;
    const QByteArray name = text.left(colon).trimmed().toLower();
    if (name == "location")
        location = text.mid(colon + 1).trimmed();
    else if (name == "content-encoding")
        coding += (coding.isEmpty() ? "" : ",") + text.mid(colon + 1).trimmed();
    return true;
}

size_t CurlExchange::onBody(char* data, size_t size, size_t count, void* self)
{
    const size_t bytes = size * count;
    return static_cast<CurlExchange*>(self)->takeBody(data, bytes) ? bytes : 0;
}

// Body bytes as libcurl hands them on (framing taken off), decoded and counted against the cap.
bool CurlExchange::takeBody(const char* data, size_t size)
{
    if (passed || undecodable)
        return false;
    if (!decoder)
        decoder = std::make_unique<BodyDecoder>(coding);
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
    // (a 407's, say), which 7.88 reads a byte at a time, calling this once a byte. Calls in a row
    // with nothing handed on are counted as such bytes.
    if (++exchange->unseen > exchange->request.maxBytes && !exchange->passed)
        exchange->passed = "body over the size cap";
    return exchange->passed || exchange->stop->due() ? 1 : 0;
}

int CurlExchange::onDebug(CURL*, curl_infotype type, char*, size_t size, void* self)
{
    auto* exchange = static_cast<CurlExchange*>(self);
    switch (type) {
    case CURLINFO_DATA_IN:
        exchange->received += qint64(size);
        if (exchange->received > exchange->request.maxBytes && !exchange->passed)
            exchange->passed = "body over the size cap";
        [[fallthrough]];
    case CURLINFO_HEADER_IN:
        exchange->unseen = 0;
        [[fallthrough]];
    case CURLINFO_HEADER_OUT:
    case CURLINFO_DATA_OUT:
        if (exchange->request.transferTimeoutMs > 0)
            exchange->idle.start(exchange->request.transferTimeoutMs);
        break;
    default:
        break;
    }
    return 0;
}

void CurlExchange::transferDone(CURLcode result)
{
    detach();
    if (passed) {
        endByLimit(passed);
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
        if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && !location.isEmpty()) {
            redirect();
            return;
        }
        response.complete = true;
        finish();
    }
}

void CurlExchange::redirect()
{
    const int status = response.httpStatus;
    const QUrl target = request.url.resolved(QUrl(QString::fromUtf8(location)));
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
    sendHop();
}

void CurlExchange::endByLimit(const char* why)
{
    if (finished)
        return;
    qWarning().noquote() << "request ended:" << why << request.url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    response.limitPassed = true;
    fail(QStringLiteral("Operation canceled"));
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
