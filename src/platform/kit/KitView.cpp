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

void KitView::setFillSuspended(bool value)
{
    suspended = value;
    update();
}

void KitView::paintEvent(QPaintEvent*)
{
    if (suspended || color.alpha() == 0)
        return;
    QPainter painter(this);
    if (radius <= 0) {
        painter.fillRect(rect(), color);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, color);
}
