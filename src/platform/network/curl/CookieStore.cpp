#include "CookieStore.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkCookie>
#include <QUrl>

#include <algorithm>

namespace {

qsizetype sizeOf(const QNetworkCookie& cookie)
{
    return cookie.name().size() + cookie.value().size() + cookie.domain().size() + cookie.path().size();
}

} // namespace

CookieStore& CookieStore::instance()
{
    static CookieStore store;
    return store;
}

QByteArray CookieStore::headerFor(const QUrl& url)
{
    const std::lock_guard<std::mutex> guard(lock);
    QByteArray header;
    for (const QNetworkCookie& cookie : cookiesForUrl(url))
        header += (header.isEmpty() ? "" : "; ") + cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    return header;
}

void CookieStore::take(const QUrl& url, const QList<QByteArray>& setCookieValues)
{
    QList<QNetworkCookie> cookies;
    for (const QByteArray& value : setCookieValues)
        for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(value))
            if (cookie.name().size() + cookie.value().size() <= maxCookieBytes)
                cookies.append(cookie);
    if (cookies.isEmpty())
        return;
    const std::lock_guard<std::mutex> guard(lock);
    setCookiesFromUrl(cookies, url);
    bound();
}

// Keeps the newest cookies within the bounds (the jar lists them oldest first): once a cookie
// does not fit its domain or the store, no older one of that domain or the store is kept. The
// expired ones go too.
void CookieStore::bound()
{
    struct Held {
        int count = 0;
        qsizetype bytes = 0;
        bool full = false;
    };
    const QList<QNetworkCookie> all = allCookies();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QHash<QString, Held> domains;
    Held store;
    QList<QNetworkCookie> kept;
    for (auto cookie = all.crbegin(); cookie != all.crend() && !store.full; ++cookie) {
        if (!cookie->isSessionCookie() && cookie->expirationDate() < now)
            continue;
        const qsizetype size = sizeOf(*cookie);
        Held& domain = domains[cookie->domain()];
        store.full = store.count == maxCookies || store.bytes + size > maxBytes;
        domain.full = domain.full || domain.count == maxPerDomain || domain.bytes + size > maxBytesPerDomain;
        if (store.full || domain.full)
            continue;
        for (Held* held : { &store, &domain }) {
            ++held->count;
            held->bytes += size;
        }
        kept.append(*cookie);
    }
    if (kept.size() == all.size())
        return;
    std::reverse(kept.begin(), kept.end());
    setAllCookies(kept);
}
