#include "pay/ZhifuHelper.h"

#include "config/AppConfig.h"
#include "pay/payRequsestHandler.h"
#include "platform/wechat/WXApi.h"
#include "util/WXUtil.h"

#include <QDateTime>
#include <QRandomGenerator>

QString ZhifuHelper::getNonceStr()
{
    return WXUtil::md5(QString::number(QRandomGenerator::global()->generate() % 10000));
}

PayReq ZhifuHelper::payRequest(const QString& prepayId, quint32 timeStamp, const QString& nonce)
{
    const QString appId = AppConfig::text(QStringLiteral("keys/weChatAppId"));
    const QString mchId = AppConfig::text(QStringLiteral("pay/weChatMchId"));
    // 3. The request but its sign.
    PayReq request;
    request.partnerId = mchId;
    request.prepayId = prepayId;
    request.nonceStr = nonce;
    request.timeStamp = timeStamp;
    request.package = QStringLiteral("Sign=WXpay");
    // 4-5. The signature of the same values.
    payRequsestHandler handler;
    handler.init(appId, mchId);
    handler.setKey(AppConfig::text(QStringLiteral("keys/weChatPayKey")));
    request.sign = handler.createMd5Sign({
        { QStringLiteral("appid"), appId },
        { QStringLiteral("noncestr"), request.nonceStr },
        { QStringLiteral("package"), request.package },
        { QStringLiteral("partnerid"), mchId },
        { QStringLiteral("timestamp"), QString::number(timeStamp) },
        { QStringLiteral("prepayid"), request.prepayId },
    });
    return request;
}

bool ZhifuHelper::payTheMoneyUseWeChatPayWithPrepay_id(const QString& prepayId)
{
    // The id comes from a web page: an "&" or "=" in it would add pairs to what is signed.
    if (prepayId.contains(QLatin1Char('&')) || prepayId.contains(QLatin1Char('='))) {
        qWarning("微信支付参数无效");
        return false;
    }
    if (AppConfig::text(QStringLiteral("keys/weChatPayKey")).isEmpty()) {
        qWarning("微信支付密钥未设置");
        return false;
    }
    // 1-2. Time stamp and nonce.
    const auto timeStamp = static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
    // 6. The request goes to the WeChat app; its answer is not looked at.
    if (!WXApi::sendReq(payRequest(prepayId, timeStamp, getNonceStr()))) {
        qWarning("微信支付未能发起");
        return false;
    }
    return true;
}
