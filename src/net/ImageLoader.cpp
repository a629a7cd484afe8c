#include "net/ImageLoader.h"

#include "platform/kit/ImageView.h"
#include "platform/kit/KitImage.h"
#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"

#include <QFutureWatcher>
#include <QPixmap>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {
constexpr qsizetype cacheBytes = 32 * 1024 * 1024;
}

ImageLoader& ImageLoader::shared()
{
    static ImageLoader* loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader()
{
    cache.setMaxCost(cacheBytes);
}

QImage ImageLoader::cachedImage(const QString& url) const
{
    const QImage* image = cache.object(url);
    return image ? *image : QImage();
}

void ImageLoader::clear()
{
    cache.clear();
    fetches = 0;
}

void ImageLoader::loadImage(const QString& url, QObject* context, Done done)
{
    if (const QImage* image = cache.object(url)) {
        done(*image);
        return;
    }
    const bool started = pending.contains(url);
    pending[url].append(Waiter { context, std::move(done) });
    if (started)
        return;

    ++fetches;
    NetworkBackend* network = Network::backend();
    if (!network) {
        // Answered after the call returned, as a failed fetch is.
        QTimer::singleShot(0, this, [this, url] { finish(url, QImage()); });
        return;
    }
    NetworkBackend::Request request;
    request.url = QUrl(url);
    // A picture too large or too slow fails as any failed fetch does.
    request.maxBytes = NetworkBackend::imageMaxBytes;
    network->start(request, this, [this, url](const NetworkBackend::Response& response) {
        if (response.networkError != 0 || response.limitPassed) {
            finish(url, QImage());
            return;
        }
        // Decoding runs on the global pool; the watcher brings the picture back to the main thread.
        auto promise = std::make_shared<QPromise<QImage>>();
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, url] {
            watcher->deleteLater();
            finish(url, watcher->future().resultCount() ? watcher->future().result() : QImage());
        });
        watcher->setFuture(promise->future());
        promise->start();
        QThreadPool::globalInstance()->start([promise, bytes = response.body] {
            promise->addResult(QImage::fromData(bytes));
            promise->finish();
        });
    });
}

void ImageLoader::finish(const QString& url, const QImage& image)
{
    const QList<Waiter> waiters = pending.take(url);
    if (!image.isNull())
        cache.insert(url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    for (const Waiter& waiter : waiters) {
        if (waiter.context)
            waiter.done(image);
    }
}

void ImageLoader::setImage(ImageView* view, const QString& url, const KitImage& placeholder)
{
    if (!placeholder.isNull())
        view->setImage(placeholder);
    // A view reused for another address before this one arrived keeps the newer picture.
    view->setProperty("imageLoaderUrl", url);
    QPointer<ImageView> target(view);
    loadImage(url, view, [target, url](const QImage& image) {
        if (target && !image.isNull() && target->property("imageLoaderUrl").toString() == url)
            target->setImage(KitImage(QPixmap::fromImage(image)));
    });
}
