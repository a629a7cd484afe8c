#pragma once

// How much larger than its points the window is drawn on a desktop screen: the setting
// "display/scale" in velto.ini (1 by default). Qt scales the whole surface, so the 320 x 568
// layout stays as it is and text is drawn at the screen's own resolution; pictures are
// magnified. Qt's own QT_SCALE_FACTOR in the environment wins over the setting.
class DisplayScale {
public:
    static constexpr double largest = 8;

    // The setting: a number above 0 and at most `largest`; anything else (absent, not a
    // number, out of range) counts as 1.
    [[nodiscard]] static double configured();
    // Hands the setting to Qt. Runs before the application object exists, for Qt reads its scale
    // factor when the application starts.
    static void applyBeforeApplication();
};
