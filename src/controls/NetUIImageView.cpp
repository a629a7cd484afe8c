#include "controls/NetUIImageView.h"

#include "net/ImageLoader.h"
#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"
#include "platform/network/WebAddress.h"

#include <QPixmap>
#include <QUrl>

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

    // Only http and https addresses are fetched: anything else leaves the view as a failed fetch does.
    NetworkBackend* network = WebAddress::isFetchable(QUrl(url)) ? Network::backend() : nullptr;
    if (!network)
        return;
    NetworkBackend::Request request;
    request.url = QUrl(url);
    request.transferTimeoutMs = deadlineMs;
    request.maxBytes = maxBytes;
    request.deadlineMs = deadlineMs;
    // Bound to the view: a view that goes away first takes its unfinished fetch with it.
    network->start(request, this, [this](const NetworkBackend::Response& response) {
        if (response.complete && response.httpStatus < 400)
            decode(response.body);
    });
}

void NetUIImageView::decode(const QByteArray& bytes)
{
    // Decoded at the size the view draws it, off the main thread; the answer is dropped with the view.
    ImageLoader::decode(bytes, ImageLoader::drawnSize(this), this, [this](const QImage& decoded) {
        if (decoded.isNull())
            return;
        shown = decoded;
        setPixmap(QPixmap::fromImage(decoded));
    });
}
