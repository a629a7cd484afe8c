#include "screens/account/BulletinDetailViewController.h"

#include "platform/web/WebEngineLoader.h"
#include "platform/web/WebView.h"

#include <QUrl>

namespace {
const QString loadingText = QStringLiteral("努力加载中...");
}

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
    // Leaving while the page loads takes the busy indicator along, so the list takes touches again.
    webViewDidFinishLoad();
}

void BulletinDetailViewController::webViewDidStartLoad()
{
    loading = true;
    showProgress(loadingText);
}

void BulletinDetailViewController::webViewDidFinishLoad()
{
    if (!loading)
        return;
    loading = false;
    hideProgress();
}
