#include "screens/account/KSTWebViewController.h"

#include "config/AppConfig.h"
#include "pay/ZhifuHelper.h"
#include "pay/ZhifubaoHelper.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/ActivityIndicatorView.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/PaySheet.h"
#include "platform/kit/UserDefaults.h"
#include "platform/network/WebAddress.h"
#include "platform/web/WebEngineLoader.h"
#include "platform/web/WebNavigationRequest.h"
#include "platform/web/WebView.h"

#include <QLabel>
#include <QTimer>

namespace {
const QString kWeChatPay = QStringLiteral("vltBusinessServer/weChatPay/weChatPay.do?");
const QString kAliPay = QStringLiteral("vltBusinessServer/aliPay/aliPay.do?");
const QString kOrderPayment = QStringLiteral("vltBusinessServer/project/foreground/invoicePrinting/orderPayment.do?");
const QString kSuccess
    = QStringLiteral("vltBusinessServer/project/foreground/invoicePrinting/paymentSuccess.do?assPhone=%1");
const QString kFail
    = QStringLiteral("vltBusinessServer/project/foreground/invoicePrinting/paymentFail.do?assPhone=%1&errorMessage=%2");
const QString kPageName = QStringLiteral("广告");

// The observation of "weixin_pay_result" of the payment open now, or nullptr.
QPointer<QObject>& openPaymentObservation()
{
    static QPointer<QObject> observation;
    return observation;
}

// The screen whose payment link was taken and whose payment window opens on the next turn of the
// loop (none once it has gone: its start is dropped with it).
QPointer<QObject>& startingScreen()
{
    static QPointer<QObject> screen;
    return screen;
}

// How long the result's alert takes no key: a key pressed for the payment window (Escape just
// after 确认支付) must not close the result unseen.
constexpr int kResultAlertKeysAfterMs = 300;

bool sameServer(const QUrl& page, const QUrl& server)
{
    return page.isValid() && page.scheme() == server.scheme() && page.host() == server.host()
        && page.port(80) == server.port(80);
}

// "host:port" of an address (the scheme's port when it names none), or the address itself when
// it has no host ("null").
QString hostAndPort(const QUrl& url)
{
    if (url.host().isEmpty())
        return url.toString();
    return QStringLiteral("%1:%2").arg(url.host()).arg(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}
} // namespace

KSTWebViewController::KSTWebViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

KSTWebViewController::~KSTWebViewController()
{
    delete backViewPtr.data();
}

KSTWebViewController::LinkAction KSTWebViewController::linkAction(
    const WebNavigationRequest& request, const QUrl& currentPage, QString* refusal)
{
    const QString address = request.url.toString(QUrl::FullyEncoded);
    const QString base = AppConfig::businessBase();
    const QUrl server(base);
    const bool weChatPay = address.startsWith(base + kWeChatPay);
    if (weChatPay || address.startsWith(base + kAliPay)) {
        QString why;
        if (!request.isMainFrame)
            why = QStringLiteral("it comes from a frame inside the page");
        else if (!sameServer(currentPage, server))
            why = QStringLiteral("the page is not one of the business server's");
        else if (!request.initiator.isEmpty() && !sameServer(request.initiator, server))
            why = QStringLiteral("it was started by %1").arg(request.initiator.toString());
        for (const QUrl& hop : request.redirectChain) {
            if (why.isEmpty() && !sameServer(hop, server))
                why = QStringLiteral("it was redirected from %1").arg(hostAndPort(hop));
        }
        if (refusal)
            *refusal = why;
        if (!why.isEmpty())
            return LinkAction::Refuse;
        return weChatPay ? LinkAction::WeChatPay : LinkAction::Alipay;
    }
    if (address.startsWith(base + kOrderPayment))
        return LinkAction::LoadWithOverlay;
    return LinkAction::Load;
}

QMap<QString, QString> KSTWebViewController::zhifuchuanzhuanzidian(const QString& query)
{
    QMap<QString, QString> params;
    for (const QString& piece : query.split(QLatin1Char('&'))) {
        const QStringList parts = piece.split(QLatin1Char('='));
        params.insert(parts.first(), parts.last());
    }
    return params;
}

QString KSTWebViewController::cleanAddress(const QString& address)
{
    QString text = address;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    // Separators, unreserved characters and existing escapes stay; the rest is escaped.
    static const QByteArray kept = QByteArrayLiteral(":/?#[]@!$&'()*+,;=%-._~");
    QString clean;
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || kept.contains(byte))
            clean += QLatin1Char(byte);
        else
            clean += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return clean;
}

QString KSTWebViewController::resultPageAddress(const QString& resultText, const QString& phone)
{
    const QString base = AppConfig::businessBase();
    const QString address = resultText == QStringLiteral("支付成功") ? base + kSuccess.arg(phone)
                                                                     : base + kFail.arg(phone, resultText);
    return cleanAddress(address);
}

void KSTWebViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // 1. The loading overlay, over the content below the title bar; not shown yet.
    const double W = getMyWidth();
    const double H = getMyHeight() + getTopOffsetY();
    backViewPtr = new QWidget(this);
    backViewPtr->setObjectName(QStringLiteral("backView"));
    backViewPtr->setGeometry(QRectF(0, 64, W, H - 64).toRect());
    backViewPtr->setAttribute(Qt::WA_StyledBackground);
    backViewPtr->setStyleSheet(QStringLiteral("#backView { background: rgba(0, 0, 0, 178); }"));
    const double ow = backViewPtr->width();
    const double oh = backViewPtr->height();
    auto* indicator = new ActivityIndicatorView(backViewPtr);
    indicator->resize(37, 37);
    indicator->move(QPointF(ow * 0.5 - 18.5, oh * 0.5 - 50 - 18.5).toPoint());
    indicator->startAnimating();
    auto* loading = new QLabel(QStringLiteral("正在加载..."), backViewPtr);
    loading->setGeometry(QRectF(ow * 0.5 - 50, oh * 0.5, 100, 30).toRect());
    loading->setAlignment(Qt::AlignCenter);
    loading->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    backViewPtr->hide();

    // 2. The page view, loaded with the engine the first time a page opens.
    webViewPtr = WebEngineLoader::shared().createWebView(this);
    if (!webViewPtr) {
        WebEngineLoader::showUnavailable(this, QRect(0, 0, int(W), int(getMyHeight())));
        return;
    }
    webViewPtr->setGeometry(0, 0, int(W), int(getMyHeight()));
    webViewPtr->setNavigationHandler(
        [this](const WebNavigationRequest& request) { return shouldStartLoadWithRequest(request); });
    connect(webViewPtr, &WebView::loadFinished, this, [this](bool ok) {
        if (ok)
            webViewDidFinishLoad();
    });
    connect(webViewPtr, &WebView::loadFailed, this, &KSTWebViewController::didFailLoadWithError);
    // 3-4. The page.
    load(url);
}

void KSTWebViewController::load(const QString& address)
{
    if (webViewPtr)
        webViewPtr->loadUrl(QUrl(cleanAddress(address), QUrl::TolerantMode));
}

void KSTWebViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(kPageName);
}

void KSTWebViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    removeOverlay();
    AnalyticsClient::endLogPageView(kPageName);
}

bool KSTWebViewController::shouldStartLoadWithRequest(const WebNavigationRequest& request)
{
    const QString address = request.url.toString(QUrl::FullyEncoded);
    const QUrl currentPage = webViewPtr ? webViewPtr->url() : QUrl();
    QString refusal;
    LinkAction action = linkAction(request, currentPage, &refusal);
    // One payment at a time: while its window waits for the rider, no page replaces it.
    if ((action == LinkAction::WeChatPay || action == LinkAction::Alipay)
        && (PaySheet::current() || startingScreen())) {
        action = LinkAction::Refuse;
        refusal = QStringLiteral("a payment window is open");
    }
    const QString refusalLine = QStringLiteral("payment link refused: %1").arg(refusal);
    // A frame that keeps following a refused link is logged once, with the count of its repeats.
    if (action == LinkAction::Refuse && webViewPtr && webViewPtr->repeatsPageLine(refusalLine))
        return false;
    logLine(QStringLiteral("string:") + WebAddress::shortened(address));
    switch (action) {
    case LinkAction::WeChatPay: {
        showOverlay();
        const QString prepayId = address.mid(address.lastIndexOf(QLatin1Char('=')) + 1);
        observePaymentResult();
        // The payment app opens once the engine has its answer.
        startingScreen() = this;
        QTimer::singleShot(0, this, [this, prepayId, payment = QPointer<QObject>(resultObserver)]() {
            startingScreen() = nullptr;
            if (!ZhifuHelper::payTheMoneyUseWeChatPayWithPrepay_id(prepayId))
                paymentNotStarted(payment, QStringLiteral("失败"));
        });
        return false;
    }
    case LinkAction::Alipay: {
        showOverlay();
        const auto params = zhifuchuanzhuanzidian(address.mid(address.lastIndexOf(QLatin1Char('?')) + 1));
        const QString orderId = QUrl::fromPercentEncoding(params.value(QStringLiteral("orderId")).toUtf8());
        const QString payAmount = QUrl::fromPercentEncoding(params.value(QStringLiteral("payAmount")).toUtf8());
        logLine(WebAddress::shortened(QStringLiteral("%1--%2").arg(orderId, payAmount)));
        if (!orderId.isEmpty() && !payAmount.isEmpty()) {
            observePaymentResult();
            startingScreen() = this;
            QTimer::singleShot(0, this, [this, orderId, payAmount, payment = QPointer<QObject>(resultObserver)]() {
                startingScreen() = nullptr;
                if (!ZhifubaoHelper::aliPayWithtradeNO(orderId, payAmount))
                    paymentNotStarted(payment, QStringLiteral("订单支付失败"));
            });
        }
        return false;
    }
    case LinkAction::LoadWithOverlay:
        showOverlay();
        return true;
    case LinkAction::Load:
        return true;
    case LinkAction::Refuse:
        logLine(refusalLine, QtWarningMsg);
        return false;
    }
    return true;
}

void KSTWebViewController::webViewDidFinishLoad()
{
    removeOverlay();
}

void KSTWebViewController::didFailLoadWithError(const QString& error)
{
    logLine(QStringLiteral("error:%1").arg(error));
}

void KSTWebViewController::logLine(const QString& line, QtMsgType type)
{
    if (webViewPtr)
        webViewPtr->logPageLine(line, type);
    else
        qInfo().noquote() << line;
}

void KSTWebViewController::paymentNotStarted(const QPointer<QObject>& payment, const QString& failureText)
{
    // Only while this payment still waits for its result: a later link may have replaced it.
    if (payment && payment == resultObserver)
        weChatPayResultNoti(failureText);
}

void KSTWebViewController::observePaymentResult()
{
    // One payment is open at a time, whichever screen started it: a second link replaces the first
    // one's observation. The observation outlives the screen: a result that comes back once the
    // screen has gone still shows, over whatever screen is shown then.
    QPointer<QObject>& open = openPaymentObservation();
    delete open.data();
    auto* observer = new QObject;
    open = observer;
    resultObserver = observer;
    NotificationCenter::defaultCenter().addObserver(observer, QStringLiteral("weixin_pay_result"),
        [screen = QPointer<KSTWebViewController>(this), observer](const QVariant& object) {
            if (screen) {
                screen->weChatPayResultNoti(object);
                return;
            }
            showMessage(object.toString());
            observer->deleteLater();
        });
}

void KSTWebViewController::weChatPayResultNoti(const QVariant& object)
{
    const QString result = object.toString();
    // 1-2. The overlay goes, the result shows.
    removeOverlay();
    showMessage(result);
    // 3-4. The success or failure page for the stored phone number.
    auto& defaults = UserDefaults::standardUserDefaults();
    const QString phone = defaults.contains(QStringLiteral("userPhone"))
        ? defaults.stringForKey(QStringLiteral("userPhone"))
        : QStringLiteral("(null)");
    if (webViewPtr)
        webViewPtr->loadUrl(QUrl(resultPageAddress(result, phone), QUrl::TolerantMode));
    // 5. The observation ends (after this delivery).
    if (resultObserver)
        resultObserver->deleteLater();
    resultObserver = nullptr;
}

void KSTWebViewController::showMessage(const QString& text)
{
    auto* alert = new AlertView(text, QString(), nullptr, QStringLiteral("确定"));
    alert->show();
    alert->takeNoKeysFor(kResultAlertKeysAfterMs);
}

void KSTWebViewController::showOverlay()
{
    if (!backViewPtr)
        return;
    QWidget* host = KitWindow::keyWindow();
    if (!host)
        host = this;
    if (backViewPtr->parentWidget() != host) {
        backViewPtr->setParent(host);
        backViewPtr->setGeometry(
            QRectF(0, host == this ? 0 : 64, backViewPtr->width(), backViewPtr->height()).toRect());
    }
    backViewPtr->show();
    backViewPtr->raise();
}

void KSTWebViewController::removeOverlay()
{
    if (backViewPtr)
        backViewPtr->hide();
}

bool KSTWebViewController::isOverlayShown() const
{
    return backViewPtr && !backViewPtr->isHidden();
}
