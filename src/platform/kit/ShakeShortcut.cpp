#include "platform/kit/ShakeShortcut.h"

#include "platform/kit/KitViewController.h"

#include <QShortcut>
#include <QWidget>

ShakeShortcut::ShakeShortcut(QWidget* window)
    : QObject(window)
{
    auto* shortcut = new QShortcut(keySequence(), window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [window]() { shake(window); });
}

QKeySequence ShakeShortcut::keySequence()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
}

bool ShakeShortcut::shake(QWidget* window)
{
    if (!window)
        return false;
    KitViewController* target = KitViewController::firstResponder();
    if (!target || !target->isVisible() || target->window() != window) {
        target = nullptr;
        // The controllers come in tree order, a screen before what it holds and an earlier pushed
        // screen before a later one: the last one on screen is the front one.
        const QList<KitViewController*> controllers = window->findChildren<KitViewController*>();
        for (auto it = controllers.crbegin(); it != controllers.crend() && !target; ++it)
            if ((*it)->isVisible() && (*it)->becomeFirstResponder())
                target = *it;
    }
    if (!target)
        return false;
    target->motionBegan(KitViewController::EventSubtypeMotionShake);
    target->motionEnded(KitViewController::EventSubtypeMotionShake);
    return true;
}
