/*
 * Builds store addresses from the configured host and opens them through a swappable opener. The
 * opener lives in one function-local slot, which setOpener replaces. loadProduct defers both the
 * check and the opening to the event loop, so its callback always runs later than the call.
 */
#include "platform/kit/StorePage.h"

#include "config/AppConfig.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>

namespace {
StorePage::Opener& openerSlot()
{
    static StorePage::Opener opener;
    return opener;
}
} // namespace

QUrl StorePage::productUrl(const QString& itemId)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(AppConfig::text(QStringLiteral("keys/storeHost")));
    url.setPath(QStringLiteral("/app/id") + itemId);
    return url;
}

QUrl StorePage::reviewUrl(const QString& itemId)
{
    QUrl url;
    url.setScheme(QStringLiteral("itms-apps"));
    url.setHost(AppConfig::text(QStringLiteral("keys/storeHost")));
    url.setPath(QStringLiteral("/WebObjects/MZStore.woa/wa/viewContentsUserReviews"));
    url.setQuery(QStringLiteral("type=Purple+Software&id=") + itemId);
    return url;
}

void StorePage::loadProduct(const QString& itemId, std::function<void(const QString& error)> done)
{
    const QUrl url = productUrl(itemId);
    const bool noItem = itemId.isEmpty();
    // A zero-delay single shot on the application object runs after control returns to the event
    // loop.
    QTimer::singleShot(0, QCoreApplication::instance(), [url, noItem, done = std::move(done)]() {
        QString error;
        // An unconfigured host or an empty item id fails without trying to open anything.
        if (url.host().isEmpty() || noItem)
            error = QStringLiteral("no store address");
        else if (!openUrl(url))
            error = QStringLiteral("the store page could not be opened");
        if (done)
            done(error);
    });
}

bool StorePage::openUrl(const QUrl& url)
{
    // A set opener takes precedence; an empty one falls back to the desktop services.
    return openerSlot() ? openerSlot()(url) : QDesktopServices::openUrl(url);
}

void StorePage::setOpener(Opener opener)
{
    openerSlot() = std::move(opener);
}
