#pragma once

#include "platform/kit/GestureRecognizer.h"

#include <QPointF>

// A pan: a press on the view that moves more than a few points. The action runs with Began once
// the finger has moved that far, Changed while it moves on and Ended when it lifts. The view and its
// children still get the touches.
class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    PanGestureRecognizer(QWidget* view, Action action);

    // How far a press must move to begin a pan.
    static constexpr double threshold = 10;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool pressed = false;
    bool panning = false;
    QPointF start;
};
