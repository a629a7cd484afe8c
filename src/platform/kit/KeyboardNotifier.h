#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

// The keyboard height source: turns the input method's on-screen keyboard (where the desktop has one)
// into the kit's two keyboard notifications, posted on the default NotificationCenter with the
// keyboard's end frame (a QRectF, in window coordinates) as their object. Screens observe the names;
// tests post them directly to play a keyboard. Without an on-screen keyboard nothing is posted.
class KeyboardNotifier : public QObject {
    Q_OBJECT
public:
    static const QString willShowNotification;
    static const QString willHideNotification;

    // Starts watching the input method once (later calls do nothing).
    static void ensureStarted();
    // The height of the end frame carried by a keyboard notification; 0 for anything else.
    static double endFrameHeight(const QVariant& object);

private:
    KeyboardNotifier();
    void visibilityChanged();
    bool shown = false;
};
