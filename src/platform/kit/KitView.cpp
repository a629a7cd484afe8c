/*
 * Paints the widget's own background: an optional rounded fill in one colour, then an optional
 * border stroked inside the edges; each setter stores its value and calls update(), so a change
 * shows at the next paint.
 */
#include "platform/kit/KitView.h"

#include <QPainter>
#include <QPainterPath>

KitView::KitView(QWidget* parent)
    : QWidget(parent)
{
}

KitView::KitView(const QRect& frame, const QColor& color, double cornerRadius, QWidget* parent)
    : QWidget(parent)
    , color(color)
    , radius(cornerRadius)
{
    setGeometry(frame);
}

void KitView::setBackgroundColor(const QColor& value)
{
    color = value;
    update();
}

void KitView::setCornerRadius(double value)
{
    radius = value;
    update();
}

void KitView::setBorder(double width, const QColor& color)
{
    borderWidth = width;
    borderColor = color;
    update();
}

void KitView::setFillSuspended(bool value)
{
    suspended = value;
    update();
}

void KitView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Antialiasing only for rounded corners, so square edges stay pixel-sharp.
    painter.setRenderHint(QPainter::Antialiasing, radius > 0);
    if (!suspended && color.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(path, color);
    }
    if (borderWidth > 0) {
        // A hairline thinner than a pixel is drawn one pixel wide in a lighter shade.
        const double drawn = qMax(1.0, borderWidth);
        QColor line = borderColor;
        // Example: width 0.3 draws one pixel at 0.6 of the colour's alpha; width 0.2 stops at the
        // floor of 0.5.
        if (borderWidth < 1)
            line.setAlphaF(line.alphaF() * qMax(0.5, borderWidth * 2));
        painter.setPen(QPen(line, drawn));
        painter.setBrush(Qt::NoBrush);
        // Moving in by half the pen width keeps the whole stroke inside the widget instead of half
        // of it clipped at the edges.
        const double inset = drawn / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    }
}
