#include "platform/kit/DisplayScale.h"

#include "config/AppConfig.h"
#include "platform/kit/MainScreen.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The primary screen's available area, in its pixels, as an application started with these
// arguments (a "-platform" among them) sees it; empty without a screen.
QSize availableScreenArea(int argc, char** argv)
{
    // The application object takes its own arguments out of the list: it gets a copy.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    const QGuiApplication probe(count, arguments.data());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

} // namespace

double DisplayScale::configured()
{
    bool ok = false;
    const double scale = AppConfig::text(QStringLiteral("display/scale")).toDouble(&ok);
    return ok && scale > 0 && scale <= largest ? scale : 1;
}

double DisplayScale::fitting(double scale, const QSize& window, const QSize& available)
{
    if (scale <= 1 || window.isEmpty() || available.isEmpty())
        return scale;
    const double byHeight = double(available.height() - titleBarAllowance) / window.height();
    const double byWidth = double(available.width()) / window.width();
    const double fit = std::floor(std::min(byHeight, byWidth) * 100) / 100;
    return std::max(1.0, std::min(scale, fit));
}

void DisplayScale::applyBeforeApplication(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return;
    double scale = configured();
    if (scale > 1)
        scale = fitting(scale, MainScreen::size(), availableScreenArea(argc, argv));
    if (scale == 1)
        return;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
}
