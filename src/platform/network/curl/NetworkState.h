#pragma once

#include "CookieStore.h"

#include <QByteArray>
#include <QHash>

#include <mutex>

class QUrl;

// The proxy for an address as Qt's stack finds it, as libcurl names it: "" for none. Qt's look-up
// (libproxy) takes the environment's https_proxy for https, else http_proxy, minus no_proxy, and
// otherwise the desktop's setting. Each origin is asked once while the environment's proxy
// variables stay as they are (the look-up may read files or ask a helper), and at most maxOrigins
// are kept: past that the kept answers are dropped and asked again, so a chain of redirects
// through ever new host names costs a look-up each, not memory for the program's life.
class ProxyLookup {
public:
    static constexpr qsizetype maxOrigins = 64;

    // origin: originOf(url), which the caller has at hand.
    [[nodiscard]] QByteArray proxyFor(const QUrl& url, const QByteArray& origin);

private:
    std::mutex lock;
    QByteArray environment;
    QHash<QByteArray, QByteArray> known;
};

// What the network thread's exchanges share and keep from one to the next: the cookies, the proxy
// look-ups, the languages a request accepts. The backend owns it and is never destroyed, so it
// outlives the network thread: however late that thread ends, the end of the process frees nothing
// it may still use (a function's static would be destroyed among the process's last steps).
struct NetworkState {
    NetworkState();

    CookieStore cookies;
    ProxyLookup proxies;
    const QByteArray acceptLanguage; // as Qt Network sends it, read once from the system's locale
};

// The origin of an address (scheme, host and port) as one text.
[[nodiscard]] QByteArray originOf(const QUrl& url);
