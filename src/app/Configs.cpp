/*
 * Maps a screen id to its title-bar text through a fixed switch. Ids without a case, such as 4–7
 * or 18, get a null QString, which callers can tell apart from an empty text with isNull().
 */
#include "app/Configs.h"

QString Configs::getTitleByPos(qint64 pos)
{
    switch (pos) {
    case 1:
        return QStringLiteral("Velto");
    case 2:
        return QStringLiteral("个人中心");
    case 3:
        return QStringLiteral("我要去");
    case 8:
        return QStringLiteral("到站查询");
    case 9:
        return QStringLiteral("线路搜索");
    case 17:
        return QStringLiteral("公告栏");
    case 19:
        return QStringLiteral("登录");
    case 20:
        return QStringLiteral("新用户注册");
    case 21:
        return QStringLiteral("用户反馈");
    case 22:
        return QStringLiteral("帮助");
    case 23:
        return QStringLiteral("关于");
    case 24:
        return QStringLiteral("使用条款和隐私政策");
    case 25:
        return QStringLiteral("线路收藏");
    case 32:
        return QStringLiteral("我的4G+");
    case 33:
        return QStringLiteral("特惠精选");
    case 34:
        return QStringLiteral("在线商城");
    case 35:
        return QStringLiteral("周边服务");
    case 36:
        return QStringLiteral("活动");
    case 37:
        return QStringLiteral("我的卡包");
    case 49:
        return QStringLiteral("广告");
    case 50:
        return QStringLiteral("忘记密码");
    // 273 lies far outside the other ids; BaseViewController also gives this screen the root
    // container's page colour.
    case 273:
        return QStringLiteral("实时公交");
    default:
        return QString();
    }
}
