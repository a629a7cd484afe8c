#pragma once

#include <QUrl>

// The addresses the application asks a server for: http or https with a host. Anything else (a
// local file, data:, qrc:, a payment scheme, an address with no host) is never requested; and how
// an address shows in the log and whose origin it is. Header only, so that the modules loaded on
// first use share it without linking the application.
namespace WebAddress {

[[nodiscard]] inline bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// What a log line shows of an address: no query, fragment or user name.
[[nodiscard]] inline QUrl shown(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

// Text for a log line, cut to 200 characters: a page can make addresses of any length.
[[nodiscard]] inline QString shortened(const QString& text)
{
    constexpr qsizetype kLogged = 200;
    return text.size() <= kLogged ? text : text.left(kLogged) + QStringLiteral("...");
}

// An address as a log line shows it: shown(), shortened.
[[nodiscard]] inline QString logged(const QUrl& url)
{
    return shortened(QString::fromUtf8(shown(url).toEncoded()));
}

// The origin of a document that started something ("scheme://host:port"); "null" for an opaque
// one (no host), as browsers write it.
[[nodiscard]] inline QUrl originOf(const QUrl& document)
{
    if (document.isEmpty() || document.host().isEmpty())
        return QUrl(QStringLiteral("null"));
    return document.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

} // namespace WebAddress
