/*
 * Keeps a UserInfo's login fields in step with the user defaults: logging out clears both, and
 * loading derives the login flag from the two stored keys.
 */
#include "data/UserInfo.h"

#include "platform/kit/UserDefaults.h"

void UserInfo::loginOut()
{
    userId = QString();
    userPwd = QString();
    isLogin = false;
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(QStringLiteral("key_current_user_name"));
    defaults.removeObjectForKey(QStringLiteral("userPhone"));
    defaults.synchronize();
}

std::shared_ptr<UserInfo> UserInfo::fromUserDefaults()
{
    auto info = std::make_shared<UserInfo>();
    // A new object starts with a null userPwd and guid, and reloading sets neither.
    info->reloadFromUserDefaults();
    return info;
}

void UserInfo::reloadFromUserDefaults()
{
    const auto& defaults = UserDefaults::standardUserDefaults();
    userId = defaults.stringForKey(QStringLiteral("key_current_user_name"));
    isLogin = !userId.isNull() && !defaults.stringForKey(QStringLiteral("userPhone")).isNull();
}
