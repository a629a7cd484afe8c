/*
 * A label with text insets; every constructor path applies the insets as contents margins.
 */
#include "controls/UILabelEx.h"

UILabelEx::UILabelEx(const QRect& frame, QWidget* parent)
    : QLabel(parent)
{
    // A null frame leaves the geometry to the parent or a layout.
    if (!frame.isNull())
        setGeometry(frame);
}

UILabelEx::UILabelEx(const QRect& frame, const QMarginsF& insets, QWidget* parent)
    : UILabelEx(frame, parent)
{
    setInsets(insets);
}

UILabelEx::UILabelEx(const QMarginsF& insets, QWidget* parent)
    : UILabelEx(QRect(), parent)
{
    setInsets(insets);
}

void UILabelEx::setInsets(const QMarginsF& insets)
{
    // toMargins rounds fractional insets to whole pixels.
    _insets = insets;
    // The label lays its text out in its contents rectangle.
    setContentsMargins(insets.toMargins());
}
