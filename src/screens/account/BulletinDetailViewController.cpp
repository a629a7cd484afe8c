#include "screens/account/BulletinDetailViewController.h"

#include "platform/kit/AppState.h"
#include "platform/web/WebEngineLoader.h"
#include "platform/web/WebView.h"

#include <QUrl>

BulletinDetailViewController::BulletinDetailViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

void BulletinDetailViewController::setFilter(const FilterObjPtr& filter, qint64 flag)
{
    BaseViewController::setFilter(filter, flag);
    if (!filter)
        return;
    if (const auto* url = std::any_cast<QString>(&filter->mTag))
        _bulletinUrl = *url;
    _bulletinTitle = filter->mKey;
}

void BulletinDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // 1. The page view; the engine is loaded now, the first time a page opens.
    _webView = WebEngineLoader::shared().createWebView(this);
    const QRect frame = QRectF(0, 0, getMyWidth(), getMyHeight()).toRect();
    if (!_webView) {
        WebEngineLoader::showUnavailable(this, frame);
    } else {
        _webView->setGeometry(frame);
        connect(_webView, &WebView::loadStarted, this, &BulletinDetailViewController::webViewDidStartLoad);
        connect(_webView, &WebView::loadFinished, this, &BulletinDetailViewController::webViewDidFinishLoad);
    }
    // 2.
    if (checkNetStatus() && _webView)
        _webView->loadUrl(QUrl(_bulletinUrl));
}

void BulletinDetailViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    // Leaving while the page loads stops the busy indicator and the network activity mark.
    webViewDidFinishLoad();
}

// The busy indicator of the page only shows: a page may never finish loading (a server that
// answers a byte at a time, a picture that hangs), and the rider can always go back (the title
// bar's back, Escape, the back keys) or use what has loaded. The application's busy indicator
// would hold every input until the load ends.
void BulletinDetailViewController::webViewDidStartLoad()
{
    loading = true;
    AppState::shared().setNetworkActivityIndicatorVisible(true);
    if (!pageIndicator) {
        pageIndicator = new ActivityIndicatorView(this);
        pageIndicator->setObjectName(QStringLiteral("pageIndicator"));
        pageIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
        pageIndicator->resize(80, 80);
        pageIndicator->setBackgroundColor(QColor(0, 0, 0, 128));
        pageIndicator->setCornerRadius(6);
    }
    pageIndicator->move((width() - 80) / 2, (height() - 80) / 2);
    pageIndicator->raise();
    pageIndicator->startAnimating();
}

void BulletinDetailViewController::webViewDidFinishLoad()
{
    if (!loading)
        return;
    loading = false;
    AppState::shared().setNetworkActivityIndicatorVisible(false);
    if (pageIndicator)
        pageIndicator->stopAnimating();
}
