/*
 * Filters the watched view's mouse events. A left-button press arms the recognizer, and a later
 * release over the view fires the action once with Ended.
 */
#include "platform/kit/TapGestureRecognizer.h"

#include <QMouseEvent>

TapGestureRecognizer::TapGestureRecognizer(QWidget* view, Action action)
    : GestureRecognizer(view, std::move(action))
{
}

bool TapGestureRecognizer::eventFilter(QObject* object, QEvent* event)
{
    // Events of any other object pass through untouched.
    if (object != watched)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // Only a left press is consumed; any other button passes through and disarms a pending
        // tap.
        pressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        return pressed;
    }
    if (event->type() == QEvent::MouseButtonRelease && pressed) {
        pressed = false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release outside the view is still consumed but fires nothing, so dragging off the view
        // cancels the tap.
        if (watched->rect().contains(mouse->position().toPoint()))
            fire(Ended);
        return true;
    }
    return false;
}
