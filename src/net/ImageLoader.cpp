#include "net/ImageLoader.h"

#include "platform/kit/ImageView.h"
#include "platform/kit/KitImage.h"
#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"
#include "platform/network/WebAddress.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPixmap>
#include <QtMath>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {
constexpr qsizetype cacheBytes = 32 * 1024 * 1024;

std::atomic<int> decoding { 0 };
std::atomic<int> decodingMost { 0 };
// Raised by ImageLoader::stopDecoding: a decoding handed over before that ends at its next row.
std::atomic<int> decodingRound { 0 };

// Counts a decoding that starts, and keeps the most that ran together.
void decodingStarted()
{
    const int now = ++decoding;
    int most = decodingMost.load();
    while (now > most && !decodingMost.compare_exchange_weak(most, now)) { }
}

// The threads that decode server pictures: few, since each decoding holds its own working memory
// (up to KitImage::serverPictureWorkingMaxBytes besides the picture it makes), so the peak grows
// with how many run together.
QThreadPool& decodingPool()
{
    static QThreadPool pool;
    static const bool ready = [] {
        pool.setMaxThreadCount(ImageLoader::decodesAtOnce);
        // When the application ends, it does not wait for pictures: those waiting are dropped and
        // those decoding stop (the pool's end waits for its threads).
        qAddPostRoutine(ImageLoader::stopDecoding);
        return true;
    }();
    Q_UNUSED(ready);
    return pool;
}

// One cache entry per address and decoded size.
QString keyOf(const QString& url, const QSize& drawn)
{
    return QStringLiteral("%1x%2 ").arg(drawn.width()).arg(drawn.height()) + url;
}
} // namespace

ImageLoader& ImageLoader::shared()
{
    static ImageLoader* loader = new ImageLoader;
    return *loader;
}

ImageLoader::ImageLoader()
{
    cache.setMaxCost(cacheBytes);
}

QImage ImageLoader::cachedImage(const QString& url, const QSize& drawn) const
{
    const QImage* image = cache.object(keyOf(url, drawn));
    return image ? *image : QImage();
}

QSize ImageLoader::drawnSize(const QWidget* widget)
{
    const double scale = widget->devicePixelRatioF();
    return QSize(qCeil(widget->width() * scale), qCeil(widget->height() * scale));
}

void ImageLoader::decode(const QByteArray& bytes, const QSize& drawn, QObject* context, Done done)
{
    // The watcher, a child of context, brings the picture back to the main thread and goes away
    // with context.
    auto promise = std::make_shared<QPromise<QImage>>();
    auto* watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->future().resultCount() ? watcher->future().result() : QImage());
    });
    watcher->setFuture(promise->future());
    promise->start();
    const int round = decodingRound.load();
    decodingPool().start([promise, bytes, drawn, round] {
        decodingStarted();
        QImage image = KitImage::decodeServerPicture(bytes, drawn, [round] { return decodingRound.load() != round; });
        --decoding;
        promise->addResult(std::move(image));
        promise->finish();
    });
}

void ImageLoader::stopDecoding()
{
    ++decodingRound;
    decodingPool().clear();
}

int ImageLoader::decodingPeak()
{
    return decodingMost.load();
}

void ImageLoader::resetDecodingPeak()
{
    decodingMost = decoding.load();
}

void ImageLoader::clear()
{
    cache.clear();
    fetches = 0;
}

void ImageLoader::loadImage(const QString& url, const QSize& drawn, QObject* context, Done done)
{
    const QString key = keyOf(url, drawn);
    if (const QImage* image = cache.object(key)) {
        done(*image);
        return;
    }
    const bool started = pending.contains(key);
    pending[key].append(Waiter { context, std::move(done) });
    if (started)
        return;

    if (!WebAddress::isFetchable(QUrl(url)) || !Network::backend()) {
        ++fetches;
        // Answered after the call returned, as a failed fetch is.
        QTimer::singleShot(0, this, [this, key] { finish(key, QImage()); });
        return;
    }
    queued.append(Queued { key, url, drawn });
    startFetches();
}

void ImageLoader::startFetches()
{
    while (held < fetchesAtOnce && !queued.isEmpty()) {
        const Queued picture = queued.takeFirst();
        const QList<Waiter>& waiters = pending[picture.key];
        if (std::none_of(waiters.begin(), waiters.end(), [](const Waiter& waiter) { return waiter.context; })) {
            pending.remove(picture.key);
            continue;
        }
        ++held;
        fetch(picture);
    }
}

void ImageLoader::fetch(const Queued& picture)
{
    ++fetches;
    const QString key = picture.key;
    // Held from the fetch's start until its picture is decoded or the fetch failed.
    const auto release = [this, key](const QImage& image) {
        --held;
        finish(key, image);
        startFetches();
    };
    NetworkBackend::Request request;
    request.url = QUrl(picture.url);
    // A picture too large or too slow fails as any failed fetch does.
    request.maxBytes = NetworkBackend::imageMaxBytes;
    Network::backend()->start(request, this, [this, drawn = picture.drawn, release](const NetworkBackend::Response& response) {
        if (!response.complete || response.httpStatus >= 400)
            release(QImage());
        else
            decode(response.body, drawn, this, release);
    });
}

void ImageLoader::finish(const QString& key, const QImage& image)
{
    const QList<Waiter> waiters = pending.take(key);
    if (!image.isNull())
        cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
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
    loadImage(url, drawnSize(view), view, [target, url](const QImage& image) {
        if (target && !image.isNull() && target->property("imageLoaderUrl").toString() == url)
            target->setImage(KitImage(QPixmap::fromImage(image)));
    });
}
