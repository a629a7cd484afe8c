#include "CookieStore.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkCookie>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

qsizetype sizeOf(const QNetworkCookie& cookie)
{
    return cookie.name().size() + cookie.value().size() + cookie.domain().size() + cookie.path().size();
}

// What makes two cookies the same one (QNetworkCookie::hasSameIdentifier), as a key.
struct Identifier {
    explicit Identifier(const QNetworkCookie& cookie)
        : name(cookie.name())
        , domain(cookie.domain())
        , path(cookie.path())
    {
    }
    bool operator==(const Identifier& other) const
    {
        return name == other.name && domain == other.domain && path == other.path;
    }
    QByteArray name;
    QString domain;
    QString path;
};

size_t qHash(const Identifier& key, size_t seed = 0) { return qHashMulti(seed, key.name, key.domain, key.path); }

bool expired(const QNetworkCookie& cookie, const QDateTime& now)
{
    return !cookie.isSessionCookie() && cookie.expirationDate() < now;
}

} // namespace

QByteArray CookieStore::headerFor(const QUrl& url)
{
    const std::lock_guard<std::mutex> guard(lock);
    QByteArray header;
    for (const QNetworkCookie& cookie : cookiesForUrl(url))
        header += (header.isEmpty() ? "" : "; ") + cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    return header;
}

// As the jar's own setCookiesFromUrl (each cookie completed from the address, checked against it,
// taking the place of the same cookie, an expired one only removing it), but in one pass: the jar
// looks each cookie up among all the others, which costs the square of their number on an answer
// that sets thousands.
void CookieStore::take(const QUrl& url, const QList<QByteArray>& setCookieValues)
{
    QList<QNetworkCookie> cookies;
    for (const QByteArray& value : setCookieValues)
        for (QNetworkCookie& cookie : QNetworkCookie::parseCookies(value))
            if (cookie.name().size() + cookie.value().size() <= maxCookieBytes) {
                cookie.normalize(url);
                cookies.append(cookie);
            }
    if (cookies.isEmpty())
        return;
    const std::lock_guard<std::mutex> guard(lock);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<std::optional<QNetworkCookie>> merged;
    QHash<Identifier, qsizetype> at;
    const auto keep = [&](const QNetworkCookie& cookie) {
        if (const auto found = at.constFind(Identifier(cookie)); found != at.constEnd()) {
            merged[*found].reset();
            at.erase(found);
        }
        if (!expired(cookie, now)) {
            at.insert(Identifier(cookie), merged.size());
            merged.append(cookie);
        }
    };
    for (const QNetworkCookie& cookie : allCookies())
        keep(cookie);
    bool changed = false;
    for (const QNetworkCookie& cookie : std::as_const(cookies))
        if (validateCookie(cookie, url)) {
            keep(cookie);
            changed = true;
        }
    if (!changed)
        return;
    QList<QNetworkCookie> all;
    all.reserve(at.size());
    for (const std::optional<QNetworkCookie>& cookie : std::as_const(merged))
        if (cookie)
            all.append(*cookie);
    setAllCookies(bounded(all));
}

// Keeps the newest cookies within the bounds (the jar lists them oldest first): once a cookie
// does not fit its domain or the store, no older one of that domain or the store is kept. The
// expired ones go too.
QList<QNetworkCookie> CookieStore::bounded(const QList<QNetworkCookie>& all)
{
    struct Held {
        int count = 0;
        qsizetype bytes = 0;
        bool full = false;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QHash<QString, Held> domains;
    Held store;
    QList<QNetworkCookie> kept;
    for (auto cookie = all.crbegin(); cookie != all.crend() && !store.full; ++cookie) {
        if (expired(*cookie, now))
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
    std::reverse(kept.begin(), kept.end());
    return kept;
}
