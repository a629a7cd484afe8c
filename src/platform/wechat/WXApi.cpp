#include "platform/wechat/WXApi.h"

#include "platform/kit/PaySheet.h"
#include "platform/kit/PaymentToken.h"
#include "platform/kit/URLOpener.h"

#include <QPointer>
#include <QUrlQuery>

namespace {
QString& appIdSlot()
{
    static QString appId;
    return appId;
}

// The WeChat app's window while a payment waits for the payer.
QPointer<PaySheet>& sheetSlot()
{
    static QPointer<PaySheet> sheet;
    return sheet;
}

// The payer has chosen and the result is on its way back as a returning URL.
bool& answeredSlot()
{
    static bool answered = false;
    return answered;
}

// A payment is open from sendReq until its result has been taken: while its window shows, or
// once the window has answered. A window that another payment's window replaced never answers.
bool paymentOpen()
{
    const PaySheet* sheet = sheetSlot();
    return answeredSlot() || (sheet && sheet->isVisible());
}

// The open payment's own token, which its result must carry; empty when none is open.
QString& tokenSlot()
{
    static QString token;
    return token;
}

PayReq& lastPaySlot()
{
    static PayReq req;
    return req;
}

void answer(const QString& appId, int code, const QString& token)
{
    QUrl url;
    url.setScheme(appId);
    url.setHost(QStringLiteral("pay"));
    url.setPath(QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ret"), QString::number(code));
    url.setQuery(query);
    URLOpener::shared().openURL(PaymentToken::added(url, token));
}
} // namespace

bool WXApi::registerApp(const QString& appId)
{
    appIdSlot() = appId;
    return !appId.isEmpty();
}

QString WXApi::registeredAppId()
{
    return appIdSlot();
}

QString WXApi::paymentToken()
{
    return tokenSlot();
}

const PayReq& WXApi::lastPayReq()
{
    return lastPaySlot();
}

bool WXApi::sendReq(const BaseReq& req)
{
    const auto* pay = dynamic_cast<const PayReq*>(&req);
    const QString appId = appIdSlot();
    if (!pay || appId.isEmpty())
        return false;
    lastPaySlot() = *pay;
    answeredSlot() = false;
    const QString token = PaymentToken::make();
    tokenSlot() = token;
    const QList<QPair<QString, QString>> details {
        { QStringLiteral("商户号"), pay->partnerId },
        { QStringLiteral("预支付交易单"), pay->prepayId },
    };
    auto* sheet = new PaySheet(QStringLiteral("微信支付"), QColor(0x07, 0xC1, 0x60), details,
        [appId, token](PaySheet::Choice choice) {
            answeredSlot() = true;
            answer(appId, choice == PaySheet::Paid ? 0 : choice == PaySheet::Failed ? -1 : -2, token);
        });
    sheet->show();
    sheet->activateWindow();
    sheetSlot() = sheet;
    return true;
}

bool WXApi::handleOpenURL(const QUrl& url, WXApiDelegate* delegate)
{
    if (url.host() != QStringLiteral("pay"))
        return false;
    const QUrlQuery query(url);
    bool ok = false;
    const int code = query.queryItemValue(QStringLiteral("ret")).toInt(&ok);
    if (!ok)
        return false;
    // Anyone can open a URL of this scheme: a result counts only for a payment that waits for one.
    if (!paymentOpen()) {
        qWarning("WeChat Pay result %d not taken: no WeChat payment is open", code);
        return false;
    }
    // Only the payment window's own answer carries the payment's token: an address handed in from
    // outside (another start, the desktop) is no result of the rider's choice.
    if (!PaymentToken::carries(url, tokenSlot())) {
        qWarning("WeChat Pay result %d not taken: it does not carry the open payment's token", code);
        return false;
    }
    // The result is in: the payment is over.
    answeredSlot() = false;
    tokenSlot().clear();
    if (PaySheet* open = sheetSlot())
        open->dismiss();
    PayResp resp;
    resp.errCode = code;
    resp.returnKey = query.queryItemValue(QStringLiteral("returnKey"), QUrl::FullyDecoded);
    if (delegate)
        delegate->onResp(resp);
    return true;
}
