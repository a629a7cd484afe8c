#pragma once

#include "platform/kit/GestureRecognizer.h"

#include <QTimer>

// A press held for minimumPressDuration without moving more than allowableMovement: Began when the
// time is up, Changed on each movement while held, Ended on release. A press that moves further
// before the time is up is no long press (it is a drag). A recognised long press takes the press
// from a button under it, so the button does not also see a click.
class LongPressGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    LongPressGestureRecognizer(QWidget* view, Action action);

    [[nodiscard]] double minimumPressDuration() const { return timer.interval() / 1000.0; }
    void setMinimumPressDuration(double seconds) { timer.setInterval(int(seconds * 1000)); }
    // In points, from where the press began.
    static constexpr double allowableMovement = 10;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QTimer timer;
    bool recognized = false;
    QPointF pressGlobal;
};
