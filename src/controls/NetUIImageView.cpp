#include "controls/NetUIImageView.h"

#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"

#include <QPixmap>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>

#include <memory>

NetUIImageView::NetUIImageView(const QRect& frame, QWidget* parent)
    : QLabel(parent)
    , maxBytes(NetworkBackend::imageMaxBytes)
    , deadlineMs(NetworkBackend::deadlineMs)
{
    if (!frame.isNull())
        setGeometry(frame);
    setScaledContents(true);
}

void NetUIImageView::setImageUrl(const QString& url)
{
    if (_isLoadDone)
        return;
    _isLoadDone = true;

    NetworkBackend* network = Network::backend();
    if (!network)
        return;
    NetworkBackend::Request request;
    request.url = QUrl(url);
    request.transferTimeoutMs = deadlineMs;
    request.maxBytes = maxBytes;
    request.deadlineMs = deadlineMs;
    // Bound to the view: a view that goes away first takes its unfinished fetch with it.
    network->start(request, this, [this](const NetworkBackend::Response& response) {
        if (response.networkError == 0 && !response.limitPassed)
            decode(response.body);
    });
}

void NetUIImageView::decode(const QByteArray& bytes)
{
    // Decoding runs on the global pool; the watcher (owned by the view) brings the image back to
    // the main thread, and goes away with the view.
    auto promise = std::make_shared<QPromise<QImage>>();
    watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, source = watcher.data()] {
        source->deleteLater();
        if (source->future().resultCount() == 0)
            return;
        const QImage decoded = source->future().result();
        if (decoded.isNull())
            return;
        shown = decoded;
        setPixmap(QPixmap::fromImage(decoded));
    });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes] {
        promise->addResult(QImage::fromData(bytes));
        promise->finish();
    });
}
