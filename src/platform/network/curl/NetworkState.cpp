/*
 * Builds what the network thread's exchanges share: an Accept-Language text from the system
 * locale, an origin key made of scheme, host and port, and a proxy address written for libcurl.
 * proxyFor keeps answers by origin under its lock and drops them all when the proxy variables
 * change or the count reaches maxOrigins.
 */
#include "NetworkState.h"

#include <QLocale>
#include <QNetworkProxyFactory>
#include <QUrl>

namespace {

// Locale de_DE gives "de-DE,en,*" and en_US gives "en-US,*", so English is not named twice; the C
// locale gives "en,*".
QByteArray acceptLanguageOf(const QLocale& locale)
{
    QString name = locale.name();
    if (name == QLatin1String("C"))
        return "en,*";
    name.replace('_', '-');
    return (name.startsWith(QLatin1String("en")) ? name + QLatin1String(",*") : name + QLatin1String(",en,*"))
        .toLatin1();
}

// Only Qt's first proxy is used: SOCKS5 becomes socks5h, so the proxy resolves host names, and any
// other type counts as none.
QByteArray proxyOf(const QUrl& url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    if (proxies.isEmpty())
        return "";
    const QNetworkProxy& first = proxies.first();
    QUrl address;
    if (first.type() == QNetworkProxy::HttpProxy)
        address.setScheme(QStringLiteral("http"));
    else if (first.type() == QNetworkProxy::Socks5Proxy)
        address.setScheme(QStringLiteral("socks5h"));
    else
        return "";
    address.setHost(first.hostName());
    address.setPort(first.port());
    address.setUserName(first.user());
    address.setPassword(first.password());
    return address.toEncoded();
}

} // namespace

QByteArray originOf(const QUrl& url)
{
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    return (url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':')
        + QString::number(url.port(defaultPort)))
        .toUtf8();
}

NetworkState::NetworkState()
    : acceptLanguage(acceptLanguageOf(QLocale::system()))
{
}

QByteArray ProxyLookup::proxyFor(const QUrl& url, const QByteArray& origin)
{
    QByteArray variables;
    for (const char* name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY" })
        variables += qgetenv(name) + '\n';
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (variables != environment) {
            known.clear();
            environment = variables;
        }
        if (const auto found = known.constFind(origin); found != known.constEnd())
            return *found;
    }
    // The look-up runs outside the lock, so two threads may look up one origin at once; the later
    // insert overwrites the earlier.
    const QByteArray proxy = proxyOf(url);
    const std::lock_guard<std::mutex> guard(lock);
    if (known.size() >= maxOrigins)
        known.clear();
    known.insert(origin, proxy);
    return proxy;
}
