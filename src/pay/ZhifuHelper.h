#pragma once

#include <QString>

class PayReq;

// WeChat Pay payments: turns the prepay id the business server placed with WeChat Pay into the
// client payment request, signs it with the merchant key (the setting keys/weChatPayKey) and hands
// it to the WeChat app. The outcome comes back later as a returning URL (AppDelegate).
class ZhifuHelper {
public:
    // Sends the request; nothing is sent for a prepay id holding a separator of the signed text
    // ("&" or "=") or when no merchant key is set.
    // False when the payment did not start (a value refused, no key, WeChat not registered).
    [[nodiscard]] static bool payTheMoneyUseWeChatPayWithPrepay_id(const QString& prepayId);
    // The request for a prepay id at a time stamp with a nonce, signed.
    [[nodiscard]] static PayReq payRequest(const QString& prepayId, quint32 timeStamp, const QString& nonce);
    // MD5 of a random number 0-9999 in decimal: 32 upper-case hexadecimal digits.
    [[nodiscard]] static QString getNonceStr();
};
