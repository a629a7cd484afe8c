/*
 * Watches presses on its view through an event filter and always lets the events through,
 * measuring moves from the press point in global coordinates.
 */
#include "platform/kit/PanGestureRecognizer.h"

#include <QMouseEvent>

PanGestureRecognizer::PanGestureRecognizer(QWidget* view, Action action)
    : GestureRecognizer(view, std::move(action))
{
}

bool PanGestureRecognizer::eventFilter(QObject* object, QEvent* event)
{
    if (object != watched)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left press arms the pan, and any press resets a pan in progress.
        pressed = mouse->button() == Qt::LeftButton;
        panning = false;
        start = mouse->globalPosition();
        break;
    }
    case QEvent::MouseMove: {
        if (!pressed)
            break;
        const QPointF moved = static_cast<QMouseEvent*>(event)->globalPosition() - start;
        // The distance is the sum of both moves: 6 across and 5 down make 11, past the threshold
        // of 10, which fires Began alone; later moves fire Changed.
        if (!panning && qAbs(moved.x()) + qAbs(moved.y()) > threshold) {
            panning = true;
            fire(Began);
        } else if (panning) {
            fire(Changed);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (panning)
            fire(Ended);
        pressed = false;
        panning = false;
        break;
    default:
        break;
    }
    return false;
}
