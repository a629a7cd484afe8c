#pragma once

#include <QKeySequence>
#include <QObject>

class QWidget;

// The desktop's stand-in for shaking the phone: Ctrl+Shift+S in the window sends a shake to the
// first responder (motionBegan, then motionEnded, with the subtype shake). A phone stops sending a
// controller motion events once its view leaves the screen; here, when the first responder's view
// is not on screen, the shake goes to a controller on screen in that window that can become the
// first responder, and that one becomes it. Nothing on screen that can take it: nothing happens.
class ShakeShortcut : public QObject {
    Q_OBJECT
public:
    explicit ShakeShortcut(QWidget* window);

    static QKeySequence keySequence();
    // Sends a shake into that window; false when no controller took it.
    static bool shake(QWidget* window);
};
