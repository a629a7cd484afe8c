/*
 * Lets a subclass watch its view's events and pass each state change to the action.
 */
#include "platform/kit/GestureRecognizer.h"

GestureRecognizer::GestureRecognizer(QWidget* view, Action action)
    : QObject(view)
    , watched(view)
    , action(std::move(action))
{
    view->installEventFilter(this);
}

void GestureRecognizer::fire(State state)
{
    current = state;
    if (action)
        action(this);
}
