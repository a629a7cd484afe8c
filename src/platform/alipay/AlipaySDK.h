#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

// The Alipay payment component as the application uses it: paying a signed order string, and the
// hand-back of a returning URL whose host is "safepay".
//
// Payments are simulated on this platform. payOrder opens the component's window (PaySheet) with
// the order's trade number and amount; the payer's choice comes back to the application as the
// returning URL SCHEME://safepay/?resultStatus=CODE&memo=TEXT (9000 paid, 4000 failed, 6001
// cancelled), opened through URLOpener as the Alipay app would open it, with the payment's own
// token added (PaymentToken). A result is taken only while a payment is open (from payOrder until
// its result came back), only under the scheme that payment was started with and only with that
// payment's token; then the window closes: the payment is over.
class PaySheet;

class AlipaySDK {
public:
    using CompletionBlock = std::function<void(const QVariantMap& resultDic)>;

    static AlipaySDK& defaultService();

    // Starts paying the order string (the order text with its "sign" and "sign_type"). The
    // completion would receive the result of a payment finished inside the component; this one
    // always answers through the returning URL instead. An order string without a signature is
    // answered at once with 4000.
    void payOrder(const QString& orderStr, const QString& fromScheme, const CompletionBlock& completion);
    // The last order string handed to payOrder.
    [[nodiscard]] QString lastOrderString() const { return lastOrder; }
    // The open payment's token, which its result URL must carry; empty when none is open.
    [[nodiscard]] QString paymentToken() const { return token; }

    // Reads the result of the URL and calls the completion with it; a URL that no open payment
    // waits for is logged and not read.
    static void processOrderWithPaymentResult(const QUrl& resultUrl, const CompletionBlock& completion);

    // The value of a key in an order string (key="value"&...), or a null text.
    [[nodiscard]] static QString orderValue(const QString& orderStr, const QString& key);

private:
    // Whether a payment waits for a result under this scheme.
    [[nodiscard]] bool isOpenFor(const QString& scheme) const;

    QString lastOrder;
    // The component's window while a payment waits for the payer.
    QPointer<PaySheet> sheet;
    // The scheme the open payment answers under, and whether its answer is on the way back.
    QString resultScheme;
    bool answered = false;
    QString token;
};
