/*
 * openURL queues a URL and schedules a single zero-delay flush. flush hands the queued URLs to the
 * handler in order while its context object is alive.
 */
#include "platform/kit/URLOpener.h"

#include <QTimer>

URLOpener& URLOpener::shared()
{
    static URLOpener opener;
    return opener;
}

void URLOpener::setHandler(QObject* context, Handler entry)
{
    handlerContext = context;
    handler = std::move(entry);
    // An invalid URL queues nothing but still schedules the flush that delivers URLs waiting from
    // before.
    if (!pending.isEmpty())
        openURL(QUrl());
}

void URLOpener::openURL(const QUrl& url)
{
    if (url.isValid())
        pending.append(url);
    // At most one flush is pending; URLs opened meanwhile join the same queue.
    if (flushQueued)
        return;
    flushQueued = true;
    QTimer::singleShot(0, this, &URLOpener::flush);
}

void URLOpener::flush()
{
    flushQueued = false;
    if (!handlerContext || !handler)
        return;
    while (!pending.isEmpty()) {
        const QUrl url = pending.takeFirst();
        handler(url);
        Q_EMIT delivered(url);
        // The handler may delete its context; the URLs still queued then wait for the next
        // handler.
        if (!handlerContext)
            return;
    }
}
