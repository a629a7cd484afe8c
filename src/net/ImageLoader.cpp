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
// with how many run together. The pool is never destroyed: its destructor, among the process's
// last, would wait for the decodings under way, and one that cannot be stopped would hold the exit
// for as long as it runs.
QThreadPool& decodingPool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(ImageLoader::decodesAtOnce);
        // When the application ends, pictures waiting are dropped and those decoding stop where they
        // can.
        qAddPostRoutine(ImageLoader::stopDecoding);
        return made;
    }();
    return *pool;
}

ImageLoader::Decoder& decoder()
{
    static ImageLoader::Decoder chosen;
    return chosen;
}

// Whether a view or object of those waiting for a picture is still there.
constexpr auto someoneWaits = [](const auto& waiters) {
    return std::any_of(waiters.begin(), waiters.end(), [](const auto& waiter) { return !waiter.context.isNull(); });
};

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
    : cache(cacheBytes)
{
    clock.start();
}

QImage ImageLoader::cachedImage(const QString& url, const QSize& drawn) const
{
    return cache.peek(keyOf(url, drawn));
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
    Decoder decodeBytes = decoder()
        ? decoder()
        : Decoder([](const QByteArray& bytes, const QSize& drawn, const std::function<bool()>& stopped) {
              return KitImage::decodeServerPicture(bytes, drawn, stopped);
          });
    decodingPool().start([promise, bytes, drawn, round, decodeBytes = std::move(decodeBytes)] {
        decodingStarted();
        QImage image = decodeBytes(bytes, drawn, [round] { return decodingRound.load() != round; });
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

void ImageLoader::setDecoder(Decoder chosen)
{
    decoder() = std::move(chosen);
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
    backOff.clear();
    fetches = 0;
}

void ImageLoader::loadImage(const QString& url, const QSize& drawn, QObject* context, Done done)
{
    const QString key = keyOf(url, drawn);
    if (const QImage image = cache.find(key); !image.isNull()) {
        done(image);
        return;
    }
    const bool started = pending.contains(key);
    pending[key].append(Waiter { context, std::move(done) });
    if (started)
        return;

    // A picture that failed a short while ago is not fetched again yet: answered after the call
    // returned, as a failed fetch is.
    if (!backOff.mayFetch(url, clock.elapsed())) {
        QTimer::singleShot(0, this, [this, key] { finish(key, QImage()); });
        return;
    }
    if (!WebAddress::isFetchable(QUrl(url)) || !Network::backend()) {
        ++fetches;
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
        if (!someoneWaits(pending[picture.key])) {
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
    // Held from the fetch's start until its picture is decoded, the fetch failed or was cancelled.
    const auto release = [this, picture](const QImage& image) {
        --held;
        fetched(picture, image);
        startFetches();
    };
    NetworkBackend::Request request;
    request.url = QUrl(picture.url);
    // A picture too large or too slow fails as any failed fetch does.
    request.maxBytes = NetworkBackend::imageMaxBytes;
    // Open until its answer, which may come before start() returns.
    exchanges.insert(key, 0);
    const quint64 exchange = Network::backend()->start(
        request, this, [this, key, drawn = picture.drawn, release](const NetworkBackend::Response& response) {
            exchanges.remove(key);
            if (!response.complete || response.httpStatus >= 400)
                release(QImage());
            else
                decode(response.body, drawn, this, release);
        });
    if (const auto open = exchanges.find(key); open != exchanges.end())
        *open = exchange;
}

void ImageLoader::fetched(const Queued& picture, const QImage& image)
{
    if (image.isNull()) {
        backOff.failed(picture.url, clock.elapsed());
    } else {
        backOff.succeeded(picture.url);
        cache.insert(picture.key, image);
    }
    finish(picture.key, image);
}

void ImageLoader::finish(const QString& key, const QImage& image)
{
    const QList<Waiter> waiters = pending.take(key);
    for (const Waiter& waiter : waiters) {
        if (waiter.context)
            waiter.done(image);
    }
}

void ImageLoader::cancel(QObject* context)
{
    cancel(context, QString());
}

void ImageLoader::cancel(QObject* context, const QString& kept)
{
    bool freed = false;
    for (auto picture = pending.begin(); picture != pending.end();) {
        QList<Waiter>& waiters = picture.value();
        const bool cancelled = picture.key() != kept
            && waiters.removeIf([context](const Waiter& waiter) { return waiter.context == context; }) > 0;
        if (!cancelled || someoneWaits(waiters)) {
            ++picture;
            continue;
        }
        // Nobody waits for this picture any more: unfetched, it stays so; a fetch under way ends and
        // gives its turn to the next. One being decoded is kept, since its work is done anyway.
        const QString key = picture.key();
        if (const auto open = exchanges.find(key); open != exchanges.end()) {
            Network::backend()->abort(*open);
            exchanges.erase(open);
            --held;
            freed = true;
        } else if (queued.removeIf([&key](const Queued& waiting) { return waiting.key == key; }) == 0) {
            ++picture;
            continue;
        }
        picture = pending.erase(picture);
    }
    if (freed)
        startFetches();
}

void ImageLoader::setImage(ImageView* view, const QString& url, const KitImage& placeholder)
{
    if (!placeholder.isNull())
        view->setImage(placeholder);
    const QSize drawn = drawnSize(view);
    const QString key = keyOf(url, drawn);
    cancel(view, key);
    const QList<Waiter> waiters = pending.value(key);
    if (std::any_of(waiters.begin(), waiters.end(), [view](const Waiter& waiter) { return waiter.context == view; }))
        return;
    // Called only while the view, the wait's context, lives.
    loadImage(url, drawn, view, [view](const QImage& image) {
        if (!image.isNull())
            view->setImage(KitImage(QPixmap::fromImage(image)));
    });
}
