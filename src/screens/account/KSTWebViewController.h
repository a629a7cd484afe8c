#pragma once

#include "app/BaseViewController.h"
#include "platform/web/WebView.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QUrl>

struct WebNavigationRequest;

// One of the operator's business web pages (the id the opener chose, 32-37 or 49, gives the
// title), with the bridge from the pages' payment links to the payment components: a WeChat Pay or
// Alipay link of a business page starts the payment in the application instead of loading, and
// the result notification ("weixin_pay_result") brings the success or failure page. The result
// always reaches the rider: when the screen has gone meanwhile, its alert shows all the same.
//
// Payment links are honoured only when the business server's page itself follows them: a main-frame
// navigation, on a page of the business server, started by that page or by the application and
// not redirected through another host. Any other page, a frame inside the page (also one that sets the
// page's location), a redirect through another host or an address opened directly gets nothing,
// not even the load, and the refusal is logged (once for a run of the same refusal, with its count).
// While a payment window waits for the rider, no payment link starts another. Every line the page
// causes ("string:", refusals, "error:") goes under the page view's log bound.
class KSTWebViewController : public BaseViewController {
    Q_OBJECT
public:
    // What a navigation to an address does, seen from the page shown now.
    enum class LinkAction { WeChatPay, Alipay, LoadWithOverlay, Load, Refuse };

    explicit KSTWebViewController(QWidget* parent = nullptr);
    ~KSTWebViewController() override;

    void setViewPosition(qint64 position) { viewPosition = position; }
    [[nodiscard]] qint64 getViewPosition() const { return viewPosition; }
    void setUrl(const QString& address) { url = address; }
    [[nodiscard]] QString getUrl() const { return url; }
    // The page view, or nullptr when the web engine could not be loaded.
    [[nodiscard]] WebView* webView() const { return webViewPtr; }
    [[nodiscard]] QWidget* backView() const { return backViewPtr; }
    // Whether the loading overlay is shown now.
    [[nodiscard]] bool isOverlayShown() const;

    [[nodiscard]] qint64 getMyViewPosition() const override { return viewPosition; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The navigation decision: true loads.
    bool shouldStartLoadWithRequest(const WebNavigationRequest& request);
    void webViewDidFinishLoad();
    void didFailLoadWithError(const QString& error);

    // The link table: payment prefixes (only from business pages, see above), the order-payment
    // page, the rest. A refused payment link's reason goes to *refusal when given.
    [[nodiscard]] static LinkAction linkAction(
        const WebNavigationRequest& request, const QUrl& currentPage, QString* refusal = nullptr);
    // The parameters of a query text: split at "&", each piece at "=" (first part key, last part
    // value; a piece without "=" maps to itself); a later key replaces an earlier one.
    [[nodiscard]] static QMap<QString, QString> zhifuchuanzhuanzidian(const QString& query);
    // An address made loadable: line breaks removed, characters not allowed in an address
    // percent-escaped from UTF-8 (its separators and existing escapes stay).
    [[nodiscard]] static QString cleanAddress(const QString& address);
    // The page after a payment: the success page for "支付成功", else the failure page.
    [[nodiscard]] static QString resultPageAddress(const QString& resultText, const QString& phone);

    // The payment result.
    void weChatPayResultNoti(const QVariant& object);
    static void showMessage(const QString& text);

private:
    void showOverlay();
    void removeOverlay();
    void observePaymentResult();
    // A payment refused before it started (payment: its observation) ends as that payment's
    // failure result would: the overlay goes, the alert and the failure page show.
    void paymentNotStarted(const QPointer<QObject>& payment, const QString& failureText);
    void load(const QString& address);
    // A line the page caused, under the page view's log bound.
    void logLine(const QString& line, QtMsgType type = QtInfoMsg);

    qint64 viewPosition = 0;
    QString url;
    QPointer<WebView> webViewPtr;
    // Lives on the key window while shown; the screen deletes it.
    QPointer<QWidget> backViewPtr;
    // The observation of "weixin_pay_result" of the payment this screen started, while it runs;
    // not owned by the screen, so that the result outlives it.
    QPointer<QObject> resultObserver;
};
