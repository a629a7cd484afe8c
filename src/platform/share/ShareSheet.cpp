#include "platform/share/ShareSheet.h"

ShareSheet& ShareSheet::shared()
{
    static ShareSheet sheet;
    return sheet;
}

void ShareSheet::setWXAppId(const QString& appId, const QString& appSecret, const QString& url)
{
    weChat = Handler { appId, appSecret, url };
}

void ShareSheet::setQQAppId(const QString& appId, const QString& appKey, const QString& url)
{
    qq = Handler { appId, appKey, url };
}
