#pragma once

#include <QSize>

// How much larger than its points the window is drawn on a desktop screen: the setting
// "display/scale" in velto.ini (1 by default). Qt scales the whole surface, so the 320 x 568
// layout stays as it is and text is drawn at the screen's own resolution; pictures are
// magnified. A scale that would make the window larger than the screen's available area is
// lowered to fit. Qt's own QT_SCALE_FACTOR in the environment wins over the setting, as it is.
class DisplayScale {
public:
    static constexpr double largest = 8;
    // Room kept for the window's title bar, in the screen's pixels: the desktop adds it, and its
    // height is not known before the window shows.
    static constexpr int titleBarAllowance = 48;

    // The setting: a number above 0 and at most `largest`; anything else (absent, not a
    // number, out of range) counts as 1.
    [[nodiscard]] static double configured();
    // The scale at which a window of that size in points, with its title bar, fits in the screen's
    // available area (in the screen's pixels): the scale itself when it fits, else lowered to fit
    // (in hundredths, never below 1: a scale only ever enlarges the window).
    [[nodiscard]] static double fitting(double scale, const QSize& window, const QSize& available);
    // Hands the setting, fitted to the primary screen, to Qt. Runs before the application object
    // exists, for Qt reads its scale factor when the application starts; the screen is read by a
    // short-lived application object made with the same arguments, only when the setting enlarges.
    static void applyBeforeApplication(int argc, char** argv);
};
