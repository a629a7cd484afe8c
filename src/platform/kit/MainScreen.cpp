/*
 * Reads the screen size and system version from the settings on every call.
 */
#include "platform/kit/MainScreen.h"

#include "config/AppConfig.h"

QSize MainScreen::size()
{
    const int w = AppConfig::value(QStringLiteral("device/screenWidth")).toInt();
    const int h = AppConfig::value(QStringLiteral("device/screenHeight")).toInt();
    // Missing or non-positive values fall back; a width of 0 gives 320.
    return QSize(w > 0 ? w : 320, h > 0 ? h : 568);
}

double MainScreen::systemVersion()
{
    return AppConfig::text(QStringLiteral("device/systemVersion")).toDouble();
}
