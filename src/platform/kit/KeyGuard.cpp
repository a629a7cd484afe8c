#include "platform/kit/KeyGuard.h"

#include "platform/kit/HeldKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QList>
#include <QWidget>

namespace {
// Engaged guards, oldest first.
QList<KeyGuard*>& engagedGuards()
{
    static QList<KeyGuard*> list;
    return list;
}
} // namespace

KeyGuard::KeyGuard(QWidget* overlay)
    : QObject(overlay)
    , overlay(overlay)
{
}

KeyGuard::~KeyGuard()
{
    release();
}

KeyGuard* KeyGuard::topGuard(const QWidget* window)
{
    const QList<KeyGuard*>& guards = engagedGuards();
    for (auto it = guards.crbegin(); it != guards.crend(); ++it)
        if ((*it)->window == window)
            return *it;
    return nullptr;
}

bool KeyGuard::contains(const QWidget* widget) const
{
    return widget == overlay || overlay->isAncestorOf(widget);
}

void KeyGuard::engage()
{
    if (engaged)
        return;
    window = overlay->window();
    focusBefore = window->focusWidget();
    engaged = true;
    engagedGuards().append(this);
    HeldKeys::shared();
    // An application filter sees every key before the widget it is meant for, the focus widget's
    // parents and shortcut overrides included.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    overlay->setFocus(Qt::OtherFocusReason);
}

void KeyGuard::release()
{
    if (!engaged)
        return;
    const bool wasTop = topGuard(window) == this;
    engaged = false;
    engagedGuards().removeAll(this);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    if (!window)
        return;
    if (!wasTop) {
        // A guard above holds the focus now. Where it took the focus from (this overlay) goes away:
        // it hands the focus back to where this one took it from instead.
        for (KeyGuard* above : engagedGuards())
            if (above->window == window && above->focusBefore && contains(above->focusBefore))
                above->focusBefore = focusBefore;
        return;
    }
    if (focusBefore && focusBefore->isVisible() && focusBefore->window() == window && !contains(focusBefore))
        focusBefore->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focused = window->focusWidget(); focused && contains(focused))
        focused->clearFocus();
}

bool KeyGuard::eventFilter(QObject* watched, QEvent* event)
{
    // Guards engaged later see the keys first: each takes note as well.
    const bool repeat = HeldKeys::shared().isRepeat(event);
    const QEvent::Type type = event->type();
    const bool keyboard = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride
        || type == QEvent::InputMethod;
    if ((!keyboard && type != QEvent::FocusIn) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!window || widget->window() != window || topGuard(window) != this)
        return false;
    if (type == QEvent::FocusIn) {
        // A widget beneath took the focus (a screen opened under the overlay focuses its field): the
        // overlay takes it back once this focus change has run its course.
        if (!contains(widget))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (engaged && topGuard(window) == this && overlay->isVisible())
                        overlay->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        return false;
    }
    // An accepted shortcut override keeps every shortcut of the window from firing; the key then
    // comes as a plain key press, to the overlay or to nothing.
    if (type == QEvent::ShortcutOverride || !contains(widget)) {
        event->accept();
        return true;
    }
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Qt would move the focus along the window's chain, into the form beneath.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
        // A widget inside the overlay with keys of its own has them first; what it leaves comes up
        // to the overlay.
        if (widget != overlay)
            return false;
        event->accept();
        if (!repeat)
            pressOwnKey(key);
        return true;
    }
    if (widget != overlay)
        return false;
    // The overlay's key releases and input-method text end at it, rather than going on to the
    // window.
    event->accept();
    return true;
}

void KeyGuard::pressOwnKey(const QKeyEvent* key)
{
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !ownKeysFrom.hasExpired())
        return;
    QAbstractButton* button = nullptr;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        button = enterButton;
    else if (key->key() == Qt::Key_Escape)
        button = escapeButton;
    if (!button)
        return;
    // The key stays down a while: its repeats must not act again on what the overlay uncovers
    // (send the form again, go back a screen) nor on an overlay that comes next.
    HeldKeys::shared().drop(key->key());
    // The same path as a click. The click may release this guard and dismiss its overlay.
    button->click();
}
