#pragma once

#include <QString>

class Order;

// Alipay payments: builds the order for a trade number and an amount, signs it with the merchant's
// private key (the setting keys/alipayPrivateKey) and hands the signed order to the Alipay payment
// component. The outcome comes back later as a returning URL (AppDelegate).
class ZhifubaoHelper {
public:
    // Starts the payment; nothing starts when the trade number or the amount would change the
    // shape of the order text, or when the order cannot be signed.
    // False when the payment did not start (a value refused, or nothing signed).
    [[nodiscard]] static bool aliPayWithtradeNO(const QString& tradeNO, const QString& amount);

    // The order of a payment, every field but the caller's two from the configuration.
    [[nodiscard]] static Order orderFor(const QString& tradeNO, const QString& amount);
    // The payment string: the order text, its signature and the signature's kind.
    [[nodiscard]] static QString paymentString(const QString& orderText, const QString& signedString);
};
