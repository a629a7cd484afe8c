#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkCookieJar>

#include <mutex>

class QUrl;

// The cookies of every exchange of the process, kept in memory for its life (never written) and
// sent back only where the cookie rules allow (Qt's cookie jar: domain, path, Secure, expiry).
// The store is bounded, so no server can grow it without end: a cookie's name and value at most
// maxCookieBytes, a domain at most maxPerDomain cookies and maxBytesPerDomain bytes, the store at
// most maxCookies and maxBytes; past a bound the oldest cookies go first (a cookie set again
// counts from then). An answer's cookies are taken in time linear in their number and the store's.
// Every member may be called from any thread.
class CookieStore : private QNetworkCookieJar {
public:
    static constexpr qsizetype maxCookieBytes = 4096;
    static constexpr int maxPerDomain = 50;
    static constexpr qsizetype maxBytesPerDomain = 64 * 1024;
    static constexpr int maxCookies = 1000;
    static constexpr qsizetype maxBytes = 1024 * 1024;

    CookieStore() = default;

    // The Cookie header's value for a request to the address; empty when no cookie goes there.
    [[nodiscard]] QByteArray headerFor(const QUrl& url);
    // Keeps what an answer from the address set (its Set-Cookie header values).
    void take(const QUrl& url, const QList<QByteArray>& setCookieValues);

private:
    [[nodiscard]] static QList<QNetworkCookie> bounded(const QList<QNetworkCookie>& all);

    std::mutex lock;
};
