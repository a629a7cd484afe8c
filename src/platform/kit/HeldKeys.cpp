#include "platform/kit/HeldKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>

HeldKeys& HeldKeys::shared()
{
    static HeldKeys keys;
    QCoreApplication* application = QCoreApplication::instance();
    if (application && keys.watched != application) {
        keys.watched = application;
        application->installEventFilter(&keys);
    }
    return keys;
}

bool HeldKeys::isRepeat(const QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (event == lastEvent && type == lastType && key->key() == lastKey && key->timestamp() == lastTimestamp)
        return lastRepeat;
    lastEvent = event;
    lastType = type;
    lastKey = key->key();
    lastTimestamp = key->timestamp();
    lastRepeat = judge(event);
    return lastRepeat;
}

bool HeldKeys::judge(const QEvent* event)
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease) {
        // Only a key held past the server's repeat delay repeats (a quick press and release, as a
        // test or a tool sends them, shares its time stamp with what follows); one pressed before
        // anything was watched may have been.
        const bool held = pressedKey == 0
            || (key->key() == pressedKey && key->timestamp() >= pressedAt + repeatDelayFloorMs);
        releasedKey = held ? key->key() : 0;
        releasedAt = key->timestamp();
        if (key->key() == downKey)
            downKey = 0;
        return key->isAutoRepeat();
    }
    const bool repeat = key->isAutoRepeat() || key->key() == downKey
        || (key->key() == releasedKey && key->timestamp() == releasedAt);
    if (!repeat) {
        downKey = key->key();
        pressedKey = key->key();
        pressedAt = key->timestamp();
        // A new press: the key held before has been let go (the server repeats the last one).
        dropped = 0;
    }
    return repeat;
}

bool HeldKeys::eventFilter(QObject* object, QEvent* event)
{
    Q_UNUSED(object)
    // A window that loses the keyboard does not see the release of a key still down.
    if (event->type() == QEvent::WindowDeactivate)
        downKey = 0;
    const int held = dropped;
    if (!isRepeat(event) || static_cast<const QKeyEvent*>(event)->key() != held)
        return false;
    event->accept();
    return true;
}
