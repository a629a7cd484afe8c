/*
 * Watches the input method's visibility and keyboard rectangle and turns every change into one of
 * two notifications on the default NotificationCenter, carrying the keyboard rectangle as its
 * object. A show is posted on each change while the keyboard is visible with some height, so
 * observers may get several in a row; a hide is posted only once after a show.
 */
#include "platform/kit/KeyboardNotifier.h"

#include "platform/kit/NotificationCenter.h"

#include <QGuiApplication>
#include <QInputMethod>

const QString KeyboardNotifier::willShowNotification = QStringLiteral("KeyboardWillShowNotification");
const QString KeyboardNotifier::willHideNotification = QStringLiteral("KeyboardWillHideNotification");

KeyboardNotifier::KeyboardNotifier()
{
    QInputMethod* input = QGuiApplication::inputMethod();
    connect(input, &QInputMethod::visibleChanged, this, &KeyboardNotifier::visibilityChanged);
    connect(input, &QInputMethod::keyboardRectangleChanged, this, &KeyboardNotifier::visibilityChanged);
}

void KeyboardNotifier::ensureStarted()
{
    // Only a QGuiApplication has an input method; returning before the static lets a later call
    // under one still create the notifier.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // The static is initialised once, and parenting to the application ends the notifier with it.
    static KeyboardNotifier* notifier = [] {
        auto* created = new KeyboardNotifier;
        created->setParent(QCoreApplication::instance());
        return created;
    }();
    Q_UNUSED(notifier)
}

double KeyboardNotifier::endFrameHeight(const QVariant& object)
{
    return object.canConvert<QRectF>() ? object.toRectF().height() : 0;
}

void KeyboardNotifier::visibilityChanged()
{
    QInputMethod* input = QGuiApplication::inputMethod();
    // A visible input method whose rectangle has no height counts as hidden.
    const bool visible = input->isVisible() && input->keyboardRectangle().height() > 0;
    if (visible) {
        shown = true;
        NotificationCenter::defaultCenter().postNotificationName(willShowNotification, input->keyboardRectangle());
    } else if (shown) {
        shown = false;
        NotificationCenter::defaultCenter().postNotificationName(willHideNotification, input->keyboardRectangle());
    }
}
