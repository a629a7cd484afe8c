#pragma once

#include <QString>

#include <memory>

// The user: the logged-in phone number, a password as an account screen gives it, the login flag
// and a device guid.
class UserInfo {
public:
    QString userId;
    QString userPwd;
    bool isLogin = false;
    QString guid;

    // Forgets the login here and in the user defaults ("key_current_user_name", "userPhone");
    // the guid stays.
    void loginOut();
    // A new UserInfo with the login state of the user defaults: userId = "key_current_user_name",
    // logged in only when that and "userPhone" are both present.
    static std::shared_ptr<UserInfo> fromUserDefaults();
    // Reloads userId and isLogin from the user defaults.
    void reloadFromUserDefaults();
};
