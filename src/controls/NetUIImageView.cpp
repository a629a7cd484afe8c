#include "controls/NetUIImageView.h"

#include "net/Provider.h"
#include "net/ReplyGuard.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>

#include <memory>

NetUIImageView::NetUIImageView(const QRect& frame, QWidget* parent)
    : QLabel(parent)
    , maxBytes(ReplyGuard::imageMaxBytes)
    , deadlineMs(ReplyGuard::deadlineMs)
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

    QNetworkRequest request { QUrl(url) };
    request.setTransferTimeout(deadlineMs);
    QNetworkReply* reply = Provider::sharedManager()->get(request);
    ReplyGuard::guard(reply, maxBytes, deadlineMs);
    // Owned by the view: a view that goes away first takes its unfinished fetch with it.
    reply->setParent(this);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError && !ReplyGuard::limitPassed(reply))
            decode(reply->readAll());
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
