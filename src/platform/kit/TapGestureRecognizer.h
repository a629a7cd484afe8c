#pragma once

#include "platform/kit/GestureRecognizer.h"

// A tap: a press and a release inside the view; the action runs once with the state Ended.
class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    TapGestureRecognizer(QWidget* view, Action action);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool pressed = false;
};
