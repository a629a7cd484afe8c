#include "controls/UIButtonWithLine.h"

#include <QPainter>

#include <algorithm>

UIButtonWithLine::UIButtonWithLine(QWidget* parent)
    : KitButton(parent)
{
}

UIButtonWithLine::UIButtonWithLine(const QRect& frame, QWidget* parent)
    : KitButton(frame, parent)
{
}

void UIButtonWithLine::paintEvent(QPaintEvent* event)
{
    KitButton::paintEvent(event);
    // Painted rather than added as views, so redrawing never piles up lines. Half a point high: on
    // a one-pixel-per-point screen that is one pixel, drawn at full strength.
    QPainter painter(this);
    const QColor lightGray(0xAA, 0xAA, 0xAA);
    const double line = std::max(0.5, 1.0 / devicePixelRatioF());
    painter.fillRect(QRectF(0, 0, width(), line), lightGray);
    painter.fillRect(QRectF(0, height() - line, width(), line), lightGray);
}
