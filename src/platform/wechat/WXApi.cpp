#include "platform/wechat/WXApi.h"

#include <QUrlQuery>

namespace {
QString& appIdSlot()
{
    static QString appId;
    return appId;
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

bool WXApi::handleOpenURL(const QUrl& url, WXApiDelegate* delegate)
{
    if (url.host() != QStringLiteral("pay"))
        return false;
    const QUrlQuery query(url);
    bool ok = false;
    const int code = query.queryItemValue(QStringLiteral("ret")).toInt(&ok);
    if (!ok)
        return false;
    PayResp resp;
    resp.errCode = code;
    resp.returnKey = query.queryItemValue(QStringLiteral("returnKey"), QUrl::FullyDecoded);
    if (delegate)
        delegate->onResp(resp);
    return true;
}
