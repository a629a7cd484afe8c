/*
 * Fills the label with a rounded rectangle of its colour, then lets QLabel draw the text over it.
 */
#include "controls/RoundedLabel.h"

#include <QPainter>

RoundedLabel::RoundedLabel(const QColor& background, double cornerRadius, QWidget* parent)
    : QLabel(parent)
    , background(background)
    , cornerRadius(cornerRadius)
{
}

void RoundedLabel::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }
    QLabel::paintEvent(event);
}
