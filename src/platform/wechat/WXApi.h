#pragma once

#include <QString>
#include <QUrl>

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

// The WeChat open interface as the application uses it: registration at launch and the hand-back
// of returning URLs. Payments are simulated on this platform: the returning URL of a payment is
// APPID://pay/?ret=CODE[&returnKey=KEY], CODE being the payment's error code.
class WXApi {
public:
    static bool registerApp(const QString& appId);
    [[nodiscard]] static QString registeredAppId();
    // Reads a returning URL and answers its response to the delegate; NO when it carries none.
    static bool handleOpenURL(const QUrl& url, WXApiDelegate* delegate);
};
