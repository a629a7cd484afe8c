#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Touch gestures on a widget, reported to an action with the recogniser, as the screens expect of
// the platform: a recogniser watches the widget it is added to (it becomes its child and goes with
// it) and calls its action as the gesture moves through its states.
class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum State { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4 };
    using Action = std::function<void(GestureRecognizer* recognizer)>;

    GestureRecognizer(QWidget* view, Action action);

    [[nodiscard]] QWidget* view() const { return watched; }
    [[nodiscard]] State state() const { return current; }

protected:
    void fire(State state);
    QPointer<QWidget> watched;

private:
    Action action;
    State current = Possible;
};
