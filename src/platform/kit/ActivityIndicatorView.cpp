/*
 * Draws a twelve-spoke busy mark that a timer moves on by one spoke every 80 ms. startAnimating
 * shows and raises the widget and starts the timer; stopAnimating stops the timer and hides it.
 */
#include "platform/kit/ActivityIndicatorView.h"

#include <QPainter>
#include <QPainterPath>

ActivityIndicatorView::ActivityIndicatorView(QWidget* parent)
    : QWidget(parent)
{
    spinning.setInterval(80);
    connect(&spinning, &QTimer::timeout, this, [this]() {
        // step runs 0 to 11, and each tick repaints. One full turn takes 12 × 80 = 960 ms.
        step = (step + 1) % 12;
        update();
    });
    hide();
}

void ActivityIndicatorView::startAnimating()
{
    show();
    raise();
    spinning.start();
}

void ActivityIndicatorView::stopAnimating()
{
    spinning.stop();
    hide();
}

void ActivityIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.isValid()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), corner, corner);
        painter.fillPath(path, fill);
    }
    painter.translate(QRectF(rect()).center());
    const double outer = 18;
    const double inner = 9;
    for (int spoke = 0; spoke < 12; ++spoke) {
        // age counts how many ticks ago this spoke led; the +12 keeps the modulo non-negative,
        // e.g. step 2, spoke 5 gives (2 - 5 + 12) % 12 = 9. Alpha falls from 1.0 at age 0 to 2/13
        // at age 11, so no spoke disappears.
        const int age = (step - spoke + 12) % 12;
        QColor color(Qt::white);
        color.setAlphaF(1.0 - age / 13.0);
        painter.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(spoke * 30);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}
