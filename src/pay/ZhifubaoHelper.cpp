#include "pay/ZhifubaoHelper.h"

#include "config/AppConfig.h"
#include "pay/Order.h"
#include "pay/RSADataSigner.h"
#include "platform/alipay/AlipaySDK.h"

Order ZhifubaoHelper::orderFor(const QString& tradeNO, const QString& amount)
{
    Order order;
    order.partner = AppConfig::text(QStringLiteral("pay/alipayPartner"));
    order.sellerID = AppConfig::text(QStringLiteral("pay/alipaySeller"));
    order.outTradeNO = tradeNO;
    order.subject = QStringLiteral("Velto");
    order.body = QStringLiteral("支付");
    order.totalFee = amount;
    order.notifyURL = AppConfig::businessBase()
        + QStringLiteral("vltBusinessServer/project/foreground/orderInfo/payResultNotifyByAliPay.do");
    order.service = QStringLiteral("mobile.securitypay.pay");
    order.paymentType = QStringLiteral("1");
    order.inputCharset = QStringLiteral("utf-8");
    order.itBPay = QStringLiteral("30m");
    order.showURL = AppConfig::text(QStringLiteral("pay/alipayShowHost"));
    return order;
}

QString ZhifubaoHelper::paymentString(const QString& orderText, const QString& signedString)
{
    return orderText + QStringLiteral("&sign=\"") + signedString + QStringLiteral("\"&sign_type=\"RSA\"");
}

bool ZhifubaoHelper::aliPayWithtradeNO(const QString& tradeNO, const QString& amount)
{
    // Values come from a web page: a quote or "&" in them would add fields to what is signed.
    if (!Order::isSafeValue(tradeNO) || !Order::isSafeValue(amount)) {
        qWarning("支付宝订单参数无效");
        return false;
    }
    // 1-2. The order and its text.
    const QString orderText = orderFor(tradeNO, amount).description();
    // 3-4. The signature; without one nothing starts.
    const QString signedString
        = orderSignerWithKey(AppConfig::text(QStringLiteral("keys/alipayPrivateKey")))->signString(orderText);
    if (signedString.isNull())
        return false;
    // 5-7. The payment string goes to the component with the application's URL scheme.
    AlipaySDK::defaultService().payOrder(paymentString(orderText, signedString),
        AppConfig::text(QStringLiteral("keys/weChatAppId")), [](const QVariantMap& resultDic) {
            qInfo().noquote() << QStringLiteral("结果:%1").arg(
                resultDic.value(QStringLiteral("resultStatus")).toString());
        });
    return true;
}
