#include "platform/kit/LongPressGestureRecognizer.h"

#include <QAbstractButton>
#include <QMouseEvent>

LongPressGestureRecognizer::LongPressGestureRecognizer(QWidget* view, Action action)
    : GestureRecognizer(view, std::move(action))
{
    timer.setSingleShot(true);
    timer.setInterval(500);
    connect(&timer, &QTimer::timeout, this, [this] {
        recognized = true;
        // The press now belongs to the gesture: a button under it is let go without a click.
        if (auto* button = qobject_cast<QAbstractButton*>(watched.data()))
            button->setDown(false);
        fire(Began);
    });
}

bool LongPressGestureRecognizer::eventFilter(QObject* object, QEvent* event)
{
    if (object != watched)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            recognized = false;
            pressGlobal = static_cast<QMouseEvent*>(event)->globalPosition();
            timer.start();
        }
        return false;
    case QEvent::MouseMove:
        if (recognized) {
            fire(Changed);
            return true;
        }
        if (timer.isActive()
            && (static_cast<QMouseEvent*>(event)->globalPosition() - pressGlobal).manhattanLength() > allowableMovement)
            timer.stop();
        return false;
    case QEvent::MouseButtonRelease:
        timer.stop();
        if (recognized) {
            // Let the button see its release so it forgets the press; it is no longer down, so
            // no click follows.
            recognized = false;
            fire(Ended);
        }
        return false;
    case QEvent::Hide:
        timer.stop();
        if (recognized) {
            recognized = false;
            fire(Cancelled);
        }
        return false;
    default:
        return false;
    }
}
