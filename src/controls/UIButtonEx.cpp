/*
 * Widens a button's hit area by its touch insets. hitButton tests the grown rectangle. An event
 * filter on the parent catches mouse events that land in the widened margin and resends them to
 * the button, mapped into its coordinates. watchParent moves the filter whenever the parent
 * changes.
 */
#include "controls/UIButtonEx.h"

#include <QCoreApplication>
#include <QMouseEvent>

UIButtonEx::UIButtonEx(QWidget* parent)
    : KitButton(parent)
{
    watchParent();
}

UIButtonEx::UIButtonEx(const QRect& frame, QWidget* parent)
    : KitButton(frame, parent)
{
    watchParent();
}

bool UIButtonEx::pointInside(const QPointF& point, QEvent* /*event*/) const
{
    // With insets of 10, 5, 10, 5 on a 40x20 button, the area is (-10, -5, 60, 30).
    const QRectF area(-_touchEdgeInsets.left(), -_touchEdgeInsets.top(),
        width() + _touchEdgeInsets.left() + _touchEdgeInsets.right(),
        height() + _touchEdgeInsets.top() + _touchEdgeInsets.bottom());
    return area.contains(point);
}

bool UIButtonEx::hitButton(const QPoint& pos) const
{
    return pointInside(QPointF(pos));
}

bool UIButtonEx::event(QEvent* event)
{
    // Moves the filter to the new parent, so presses near the button are still caught after
    // reparenting.
    if (event->type() == QEvent::ParentChange)
        watchParent();
    return KitButton::event(event);
}

void UIButtonEx::watchParent()
{
    if (watchedParent == parentWidget())
        return;
    if (watchedParent)
        watchedParent->removeEventFilter(this);
    watchedParent = parentWidget();
    if (watchedParent)
        watchedParent->installEventFilter(this);
}

bool UIButtonEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != watchedParent)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return false;

    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF local = mapFromParent(mouse->position());
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        // Only presses that no view in front took reach the parent.
        if (!isVisible() || !isEnabled() || !pointInside(local))
            return false;
        // After an accepted press, moves and the release go to the button until the release ends
        // tracking.
        tracking = true;
    } else if (!tracking) {
        return false;
    }
    if (type == QEvent::MouseButtonRelease)
        tracking = false;

    // A double click is sent as a plain press, so the button sees a new press.
    QMouseEvent forwarded(type == QEvent::MouseButtonDblClick ? QEvent::MouseButtonPress : type, local,
        mouse->scenePosition(), mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
    QCoreApplication::sendEvent(this, &forwarded);
    // Consumed, so the parent does not also handle the event.
    return true;
}
