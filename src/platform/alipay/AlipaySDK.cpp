#include "platform/alipay/AlipaySDK.h"

#include <QUrlQuery>

void AlipaySDK::processOrderWithPaymentResult(const QUrl& resultUrl, const CompletionBlock& completion)
{
    QVariantMap result;
    const QUrlQuery query(resultUrl);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        result.insert(key, value);
    if (completion)
        completion(result);
}
