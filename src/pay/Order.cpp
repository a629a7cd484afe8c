#include "pay/Order.h"

QString Order::description() const
{
    QString text;
    const auto add = [&text](const char* key, const QString& value, bool first = false) {
        if (value.isNull())
            return;
        if (!first)
            text += QLatin1Char('&');
        text += QLatin1String(key) + QStringLiteral("=\"") + value + QLatin1Char('"');
    };
    add("partner", partner, true);
    add("seller_id", sellerID);
    add("out_trade_no", outTradeNO);
    add("subject", subject);
    add("body", body);
    add("total_fee", totalFee);
    add("notify_url", notifyURL);
    add("service", service);
    add("payment_type", paymentType);
    add("_input_charset", inputCharset);
    add("it_b_pay", itBPay);
    add("show_url", showURL);
    add("app_id", appID);
    for (const auto& [key, value] : outContext)
        text += QLatin1Char('&') + key + QStringLiteral("=\"") + value + QLatin1Char('"');
    return text;
}

bool Order::isSafeValue(const QString& value)
{
    for (const QChar c : value)
        if (c == QLatin1Char('"') || c == QLatin1Char('&') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return false;
    return true;
}
