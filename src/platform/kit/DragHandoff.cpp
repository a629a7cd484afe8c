#include "platform/kit/DragHandoff.h"

#include "platform/kit/LongPressGestureRecognizer.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

DragHandoff::DragHandoff(QWidget* content, Target* target)
    : QObject(content)
    , content(content)
    , target(target)
{
    // Mouse events go to the child under the pointer (and to whichever child holds the press);
    // the children come and go, so the watch sits on the application and keeps to this content.
    QCoreApplication::instance()->installEventFilter(this);
}

DragHandoff::~DragHandoff()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool DragHandoff::insideContent(QObject* object) const
{
    if (!content || !object->isWidgetType())
        return false;
    return content->isAncestorOf(static_cast<QWidget*>(object));
}

bool DragHandoff::longPressUnderWay() const
{
    for (QWidget* view = pressed; view && view != content; view = view->parentWidget()) {
        const auto recognizers = view->findChildren<LongPressGestureRecognizer*>(Qt::FindDirectChildrenOnly);
        for (const LongPressGestureRecognizer* recognizer : recognizers) {
            if (recognizer->state() == GestureRecognizer::Began || recognizer->state() == GestureRecognizer::Changed)
                return true;
        }
    }
    return false;
}

void DragHandoff::cancelChildPress()
{
    if (!pressed)
        return;
    // A release far outside the child: a button lets go without a click, recognisers stop.
    const QPointF outside(-1e6, -1e6);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, pressed->mapToGlobal(outside), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    cancelling = true;
    QCoreApplication::sendEvent(pressed, &release);
    cancelling = false;
}

void DragHandoff::reset()
{
    pressed = nullptr;
    handedOver = false;
}

bool DragHandoff::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (cancelling
        || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return false;
    if (!insideContent(watched))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);

    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A press that a child ignores travels up to its parents: it is still the same press.
        if (pressed && !handedOver && mouse->globalPosition() == pressGlobal && mouse->timestamp() == pressTime)
            return false;
        pressed = static_cast<QWidget*>(watched);
        pressGlobal = mouse->globalPosition();
        pressTime = mouse->timestamp();
        handedOver = false;
        return false;
    }

    if (!pressed)
        return false;

    if (type == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        if (handedOver) {
            target->moveHandedDrag(mouse->globalPosition());
            return true;
        }
        if (target->tracksOwnPress() || !target->canScroll())
            return false;
        if ((mouse->globalPosition() - pressGlobal).manhattanLength() <= handoffDistance)
            return false;
        if (longPressUnderWay()) {
            // The long press owns this pointer until it is let go.
            reset();
            return false;
        }
        cancelChildPress();
        handedOver = true;
        target->beginHandedDrag(mouse->globalPosition(), mouse->timestamp());
        return true;
    }

    // Release.
    if (mouse->button() != Qt::LeftButton)
        return false;
    const bool wasHandedOver = handedOver;
    reset();
    if (wasHandedOver) {
        target->endHandedDrag(mouse->globalPosition(), mouse->timestamp());
        return true;
    }
    return false;
}
