#pragma once

#include "platform/kit/BarButtonItem.h"

#include <QList>

// The application-wide spacer before every single title-bar button: a fixed space of -10 on the
// left and -5 on the right, pulling the button towards the edge of the bar. Every navigation item
// of the application lays out its single left and right items through these. It lives beside the
// kit's navigation item, which applies it, since the platform layer includes nothing from the
// application's controls.
class Spacing {
public:
    static constexpr double leftSpacerWidth = -10.0;
    static constexpr double rightSpacerWidth = -5.0;

    // The items of a side set with setLeftBarButtonItem / setRightBarButtonItem: the spacer, then
    // the item; only the spacer when the item has no view.
    static QList<BarButtonItem> leftBarButtonItems(const BarButtonItem& item);
    static QList<BarButtonItem> rightBarButtonItems(const BarButtonItem& item);
};
