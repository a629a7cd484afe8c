#pragma once

#include <QUrl>

// The addresses the application asks a server for: http or https with a host. Anything else (a
// local file, data:, qrc:, a payment scheme, an address with no host) is never requested. Header
// only, so that the modules loaded on first use share it without linking the application.
namespace WebAddress {

[[nodiscard]] inline bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace WebAddress
