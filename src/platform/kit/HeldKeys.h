#pragma once

#include <QObject>
#include <QPointer>

class QCoreApplication;

// Which key presses are new and which are a held key's repeats: one rule for every key that acts
// once per press (the back keys, Enter in a form, on the guide's last page and on an overlay).
//
// Qt's repeat flag is not enough. The X server repeats a held key as a release and a press with
// one time stamp, and Qt marks the pair as a repeat only when the press has already arrived as it
// reads the release; on a busy machine it has not, and the repeat comes unmarked. A window system
// that repeats presses alone sends no release between them. So a press is a repeat when it is
// marked, when its key is still down (not released since its last new press), or when it comes at
// the time stamp of its key's release after that key had been down longer than a repeat delay.
//
// It also drops a key: from then on the key's repeats reach nothing until it is pressed anew, so
// that a held key that pressed an overlay's button does not act on what the overlay uncovers.
class HeldKeys : public QObject {
public:
    // Below the shortest repeat delay desktops offer.
    static constexpr quint64 repeatDelayFloorMs = 150;

    // Watching the application's keys from the first call on.
    static HeldKeys& shared();

    // Takes note of a key event; true when it is a press or a release of a held key's repeat. The
    // same event seen again (by another filter, or on its way up to the focus widget's parents)
    // gets the same answer.
    bool isRepeat(const QEvent* event);
    // From now on the key's repeats reach nothing, until a new press.
    void drop(int key) { dropped = key; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    HeldKeys() = default;
    bool judge(const QEvent* event);

    QPointer<QCoreApplication> watched;
    // The last event judged, and its answer.
    const QEvent* lastEvent = nullptr;
    int lastType = 0;
    int lastKey = 0;
    quint64 lastTimestamp = 0;
    bool lastRepeat = false;
    // The key of the last new press, until it is released (the server repeats only the last one).
    int downKey = 0;
    // The last new press, and the last release of a key that had been down a while.
    int pressedKey = 0;
    quint64 pressedAt = 0;
    int releasedKey = 0;
    quint64 releasedAt = 0;
    int dropped = 0;
};
