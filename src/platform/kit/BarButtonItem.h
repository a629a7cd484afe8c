#pragma once

#include <QPointer>
#include <QWidget>

// One item of a title bar side: a custom view shown as it is (its width is its frame width), or a
// fixed space whose width may be negative to pull the next item towards the screen edge.
class BarButtonItem {
public:
    static BarButtonItem withCustomView(QWidget* view);
    static BarButtonItem fixedSpace(double width);

    [[nodiscard]] bool isFixedSpace() const { return !view && fixed; }
    [[nodiscard]] QWidget* customView() const { return view; }
    // The room the item takes along the bar: the space's width or the view's frame width.
    [[nodiscard]] double width() const;

private:
    QPointer<QWidget> view;
    double spaceWidth = 0;
    bool fixed = false;
};
