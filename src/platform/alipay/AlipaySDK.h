#pragma once

#include <QUrl>
#include <QVariantMap>

#include <functional>

// The Alipay payment component as the application uses it: the hand-back of a returning URL whose
// host is "safepay". Payments are simulated on this platform: the URL's query carries the result
// dictionary's fields (resultStatus, memo, result) as query items.
class AlipaySDK {
public:
    using CompletionBlock = std::function<void(const QVariantMap& resultDic)>;
    // Reads the result of the URL and calls the completion with it.
    static void processOrderWithPaymentResult(const QUrl& resultUrl, const CompletionBlock& completion);
};
