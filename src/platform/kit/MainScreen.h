#pragma once

#include <QRect>
#include <QSize>

// The device's main screen as the application sees it: the size from the settings
// ("device/screenWidth", "device/screenHeight", 320 x 568 by default) and the system version
// ("device/systemVersion") that decides the title-bar offset.
class MainScreen {
public:
    static QSize size();
    static QRect bounds() { return QRect(QPoint(0, 0), size()); }
    static double width() { return size().width(); }
    static double height() { return size().height(); }
    // The system version read as a floating-point number ("8.0" -> 8.0).
    static double systemVersion();
};
