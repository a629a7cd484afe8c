#pragma once

#include <QString>
#include <QUrl>

// A request to the WeChat app; a payment's request is a PayReq.
class BaseReq {
public:
    virtual ~BaseReq() = default;
};

// The client payment request of WeChat Pay.
class PayReq : public BaseReq {
public:
    QString partnerId;
    QString prepayId;
    QString nonceStr;
    quint32 timeStamp = 0;
    QString package;
    QString sign;
};

// A response of the WeChat app; a payment's response is a PayResp.
class BaseResp {
public:
    virtual ~BaseResp() = default;
    int errCode = 0;
    QString errStr;
};

class PayResp : public BaseResp {
public:
    QString returnKey;
};

class WXApiDelegate {
public:
    virtual ~WXApiDelegate() = default;
    virtual void onResp(const BaseResp& resp) = 0;
};

// The WeChat open interface as the application uses it: registration at launch, sending a payment
// request, and the hand-back of returning URLs.
//
// Payments are simulated on this platform. sendReq opens the WeChat app's window (PaySheet) with
// the request; the payer's choice comes back as the returning URL APPID://pay/?ret=CODE (0 paid,
// -1 failed, -2 cancelled), opened through URLOpener as the WeChat app would open it, with the
// payment's own token added (PaymentToken). A result is taken only while a payment is open (from
// sendReq until its result came back) and only with that payment's token; then the window closes
// and the payment is over.
class WXApi {
public:
    static bool registerApp(const QString& appId);
    [[nodiscard]] static QString registeredAppId();
    // Hands the request to the WeChat app; NO without a registered application identifier or for
    // a request that is not a payment.
    static bool sendReq(const BaseReq& req);
    // The last payment request sent.
    [[nodiscard]] static const PayReq& lastPayReq();
    // The open payment's token, which its result URL must carry; empty when none is open.
    [[nodiscard]] static QString paymentToken();
    // Reads a returning URL (host "pay") and answers its response to the delegate; NO when it
    // carries none, when no payment is open to take it or when it lacks that payment's token
    // (logged).
    static bool handleOpenURL(const QUrl& url, WXApiDelegate* delegate);
};
