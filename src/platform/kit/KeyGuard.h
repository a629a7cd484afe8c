#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// The keyboard side of an overlay that covers a window while it shows (an alert, an action sheet,
// the share sheet). While engaged, the overlay holds the keyboard focus and nothing from the
// keyboard reaches anything else in its window: a key, a key release or input-method text meant
// for a widget beneath it goes nowhere; Tab and Shift+Tab leave the focus where it is; no shortcut
// of the window fires; and a widget beneath that takes the focus (a screen opened beneath) hands it
// straight back. The overlay keeps its own keys: Enter presses its enter button and Escape its
// escape button, once per press (a held key presses once, a key with modifiers other than the
// keypad's none). The repeats of a key that pressed a button go nowhere until the key is pressed
// anew, so that one held key does not also act on what the overlay uncovers (the form sent again,
// a screen gone back). Released, it gives the focus back to where it was when engaged, when that
// widget still shows.
//
// Guards stack per window: the one engaged last holds the keys (an alert over a sheet), and one
// released out of order leaves the focus to the guard above it.
class KeyGuard : public QObject {
    Q_OBJECT
public:
    // The guard of an overlay; a child of it, released when it goes.
    explicit KeyGuard(QWidget* overlay);
    ~KeyGuard() override;

    // The buttons that Enter and Escape press; none when not set.
    void setEnterButton(QAbstractButton* button) { enterButton = button; }
    void setEscapeButton(QAbstractButton* button) { escapeButton = button; }
    // Its own keys press nothing for this long from now (they still go nowhere else).
    void takeNoKeysFor(int ms) { ownKeysFrom.setRemainingTime(ms); }

    // Takes the focus and the keys of the overlay's window. Call once the overlay shows there.
    void engage();
    // Gives them back. Call before the overlay hides, so Qt does not pass the focus on to whatever
    // widget follows the overlay. Nothing happens when not engaged.
    void release();
    [[nodiscard]] bool isEngaged() const { return engaged; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The guard engaged last in that window, or nullptr.
    static KeyGuard* topGuard(const QWidget* window);
    [[nodiscard]] bool contains(const QWidget* widget) const;
    void pressOwnKey(const QKeyEvent* key);

    QWidget* overlay;
    QPointer<QWidget> window;
    QPointer<QWidget> focusBefore;
    QPointer<QAbstractButton> enterButton;
    QPointer<QAbstractButton> escapeButton;
    bool engaged = false;
    QDeadlineTimer ownKeysFrom { 0 };
};
