/*
 * Shows a row of equal-width text segments and keeps the selected index. Painting and hit testing
 * both go through segmentRect, so what is drawn and what a press hits always agree. A press only
 * remembers its segment; the release decides. Only a release on the segment that was pressed, and
 * that is not already the selected one, changes the selection and emits valueChanged.
 */
#include "platform/kit/SegmentedControl.h"

#include <QMouseEvent>
#include <QPainter>

SegmentedControl::SegmentedControl(const QStringList& items, QWidget* parent)
    : QWidget(parent)
    , items(items)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // An index outside 0..count-1 clears the selection to -1 instead of being kept. It repaints
    // but emits nothing.
    selected = (index >= 0 && index < numberOfSegments()) ? index : -1;
    update();
}

QRectF SegmentedControl::segmentRect(int index) const
{
    if (index < 0 || index >= numberOfSegments())
        return {};
    // The width is split evenly in floating point. For example, 300 pixels and 3 items give
    // 100-wide segments, and index 2 starts at x = 200. The range check above keeps a control with
    // no items from dividing by zero.
    const double segmentWidth = double(width()) / numberOfSegments();
    return { segmentWidth * index, 0, segmentWidth, double(height()) };
}

int SegmentedControl::segmentAt(const QPointF& point) const
{
    for (int index = 0; index < numberOfSegments(); ++index) {
        if (segmentRect(index).contains(point))
            return index;
    }
    // A point outside the widget, or one with no items, answers -1.
    return -1;
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half the border width keeps the stroke drawn on these bounds inside the widget.
    // With a 0.5 border the inset is 0.25 on each side.
    const QRectF bounds = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter.fillRect(bounds, segmentColor);
    for (int index = 0; index < numberOfSegments(); ++index) {
        // Clipping to the inset bounds keeps the selected fill from covering the border.
        const QRectF segment = segmentRect(index).intersected(bounds);
        const bool isSelected = index == selected;
        if (isSelected)
            painter.fillRect(segment, selectedColor);
        painter.setFont(isSelected ? selectedFont : textFont);
        painter.setPen(isSelected ? selectedTextColor : textColor);
        painter.drawText(segment, Qt::AlignCenter, items.at(index));
    }
    if (borderWidth > 0) {
        QPen pen(borderColor, borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bounds);
        // Separators go only between segments, at the left edge of segments 1 through n-1, so n
        // items get n-1 lines.
        for (int index = 1; index < numberOfSegments(); ++index) {
            const double x = segmentRect(index).left();
            painter.drawLine(QPointF(x, bounds.top()), QPointF(x, bounds.bottom()));
        }
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event)
{
    // Any button other than the left one records -1, so its release can never select anything.
    pressed = event->button() == Qt::LeftButton ? segmentAt(event->position()) : -1;
    event->accept();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    const int released = segmentAt(event->position());
    // The press is cleared whether or not the release selects, so a stray release without a press
    // does nothing.
    const int wasPressed = std::exchange(pressed, -1);
    event->accept();
    if (released < 0 || released != wasPressed || released == selected)
        return;
    selected = released;
    update();
    Q_EMIT valueChanged(selected);
}
