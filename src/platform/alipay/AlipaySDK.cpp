/*
 * Simulates Alipay's payment component. payOrder checks the order string's signature fields, opens
 * a PaySheet with the order's details, and sends the payer's choice back to the application as a
 * safepay URL carrying a fresh payment token. processOrderWithPaymentResult accepts such a URL
 * only when the singleton holds a payment open under the same scheme and the URL carries that
 * payment's token; it then closes the sheet and gives the completion the query items without the
 * token. The singleton's resultScheme, answered, token and sheet are the shared state, so every
 * payOrder replaces the previous payment.
 */
#include "platform/alipay/AlipaySDK.h"

#include "platform/kit/PaySheet.h"
#include "platform/kit/PaymentToken.h"
#include "platform/kit/URLOpener.h"

#include <QUrlQuery>

namespace {
void answer(const QString& scheme, int status, const QString& memo, const QString& token)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(QStringLiteral("safepay"));
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("resultStatus"), QString::number(status));
    query.addQueryItem(QStringLiteral("memo"), memo);
    url.setQuery(query);
    URLOpener::shared().openURL(PaymentToken::added(url, token));
}
} // namespace

AlipaySDK& AlipaySDK::defaultService()
{
    static AlipaySDK service;
    return service;
}

QString AlipaySDK::orderValue(const QString& orderStr, const QString& key)
{
    const QString start = key + QStringLiteral("=\"");
    // The key must start the string or follow '&'; otherwise a search for "fee" would match inside
    // total_fee="…".
    qsizetype at = orderStr.startsWith(start) ? 0 : orderStr.indexOf(QLatin1Char('&') + start);
    if (at < 0)
        return QString();
    // at points at the '&', so searching for the key again from there lands one character later,
    // at the key itself.
    at = orderStr.indexOf(start, at) + start.size();
    const qsizetype end = orderStr.indexOf(QLatin1Char('"'), at);
    // A value with no closing quote yields a null string, like a missing key.
    return end < 0 ? QString() : orderStr.mid(at, end - at);
}

void AlipaySDK::payOrder(const QString& orderStr, const QString& fromScheme, const CompletionBlock& completion)
{
    // The completion is never called here; every result comes back through the returning URL.
    Q_UNUSED(completion)
    lastOrder = orderStr;
    resultScheme = fromScheme;
    answered = false;
    const QString paymentToken = PaymentToken::make();
    // A new token for each payment, so URLs made for an earlier payment no longer match.
    token = paymentToken;
    // A missing sign, or any sign_type other than RSA, is answered at once with 4000. answered is
    // set first so that this answer is accepted even though no sheet opens.
    if (orderValue(orderStr, QStringLiteral("sign")).isEmpty()
        || orderValue(orderStr, QStringLiteral("sign_type")) != QStringLiteral("RSA")) {
        answered = true;
        answer(fromScheme, 4000, QStringLiteral("订单签名无效"), paymentToken);
        return;
    }
    const QList<QPair<QString, QString>> details {
        { QStringLiteral("商品"), orderValue(orderStr, QStringLiteral("subject")) },
        { QStringLiteral("订单号"), orderValue(orderStr, QStringLiteral("out_trade_no")) },
        { QStringLiteral("金额"), QStringLiteral("¥") + orderValue(orderStr, QStringLiteral("total_fee")) },
    };
    auto* window = new PaySheet(QStringLiteral("支付宝"), QColor(0x16, 0x77, 0xFF), details,
        [this, fromScheme, paymentToken](PaySheet::Choice choice) {
            // answered keeps the payment open for isOpenFor while the URL is on its way back, even
            // after the sheet has hidden.
            answered = true;
            switch (choice) {
            case PaySheet::Paid:
                answer(fromScheme, 9000, QStringLiteral("支付成功"), paymentToken);
                break;
            case PaySheet::Failed:
                answer(fromScheme, 4000, QStringLiteral("订单支付失败"), paymentToken);
                break;
            case PaySheet::Cancelled:
                answer(fromScheme, 6001, QStringLiteral("用户中途取消"), paymentToken);
                break;
            }
        });
    window->show();
    window->activateWindow();
    // A QPointer, so it reads null once the window is destroyed.
    sheet = window;
}

bool AlipaySDK::isOpenFor(const QString& scheme) const
{
    // A window that another payment's window replaced never answers: that payment is over.
    const bool open = answered || (sheet && sheet->isVisible());
    // The scheme is compared case-insensitively; with no payment started, resultScheme is empty
    // and nothing is accepted.
    return open && !resultScheme.isEmpty() && scheme.compare(resultScheme, Qt::CaseInsensitive) == 0;
}

void AlipaySDK::processOrderWithPaymentResult(const QUrl& resultUrl, const CompletionBlock& completion)
{
    AlipaySDK& service = defaultService();
    const QUrlQuery query(resultUrl);
    // Anyone can open a URL of this form: a result counts only for a payment that waits for one.
    if (!service.isOpenFor(resultUrl.scheme())) {
        qWarning("Alipay result %d not taken: no Alipay payment is open",
            query.queryItemValue(QStringLiteral("resultStatus")).toInt());
        return;
    }
    // Only the payment window's own answer carries the payment's token: an address handed in from
    // outside (another start, the desktop) is no result of the rider's choice.
    if (!PaymentToken::carries(resultUrl, service.token)) {
        qWarning("Alipay result %d not taken: it does not carry the open payment's token",
            query.queryItemValue(QStringLiteral("resultStatus")).toInt());
        return;
    }
    // Clearing answered and the token ends the payment, so a second delivery of the same URL fails
    // the token check.
    service.answered = false;
    service.token.clear();
    if (PaySheet* open = service.sheet)
        open->dismiss();
    // The result as the payment service gives it: the token stays here (the result is logged).
    QVariantMap result;
    // Values are fully decoded before they reach the completion.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key != PaymentToken::queryItem)
            result.insert(key, value);
    }
    if (completion)
        completion(result);
}
