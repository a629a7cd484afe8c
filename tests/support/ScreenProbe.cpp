/*
 * Reads and drives the running application's widgets for tests. The readers look things up
 * directly: Toast children, the root's indicator and touch state, table cells built on demand, and
 * the analytics log file. Some input helpers send synthetic mouse events straight to a widget
 * (tap, longPress), others go through QTest (tapRow, drag). wheel copies how the platform hands a
 * wheel event upward through parents. clearButtonWhileEditingFault combines clicks, typing and
 * fieldsShowingClearButton into one check, and that check needs an active window.
 */
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "controls/Toast.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/ActivityIndicatorView.h"
#include "platform/kit/TableView.h"
#include "platform/kit/UserDefaults.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

QStringList ScreenProbe::toastTexts(const QWidget* window)
{
    QStringList texts;
    for (const Toast* toast : window->findChildren<Toast*>()) {
        if (toast->toastLabel())
            texts.append(toast->toastLabel()->text());
    }
    return texts;
}

bool ScreenProbe::isBusy(const ViewController* root)
{
    // All three must hold: an indicator exists, it is animating, and the root takes no touches.
    return root->progressIndicator() && root->progressIndicator()->isAnimating() && !root->isUserInteractionEnabled();
}

QString ScreenProbe::rowLabelText(TableView* table, int row, int tag)
{
    auto* label = qobject_cast<QLabel*>(TableViewCell::viewWithTag(table->cellForRowAtIndexPath({ 1, row }), tag));
    return label ? label->text() : QStringLiteral("<none>");
}

QStringList ScreenProbe::analyticsCalls()
{
    QFile file(AnalyticsClient::logFilePath());
    QStringList calls;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return calls;
    // Each line holds a time stamp, a tab and the call. Everything up to the first tab is dropped,
    // and lines without a tab, such as the empty one after the last newline, are skipped.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab >= 0)
            calls.append(text.mid(tab + 1));
    }
    return calls;
}

void ScreenProbe::tapRow(TableView* table, const IndexPath& indexPath)
{
    const QRect row = table->rectForRowAtIndexPath(indexPath);
    // The row rectangle is in content coordinates, and subtracting the scroll offset gives
    // viewport ones: a row centred at y 500 in a list scrolled by 300 is clicked at y 200.
    const QPoint inViewport = row.center() - QPoint(0, table->verticalScrollBar()->value());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, inViewport);
}

namespace {
void sendMouse(QWidget* widget, QEvent::Type type)
{
    const QPointF pos(5, 5);
    // After a release no buttons are held; during a press the left one is.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the widget at the fixed point (5, 5), without passing through the window
    // system.
    QCoreApplication::sendEvent(widget, &event);
}
} // namespace

void ScreenProbe::tap(QWidget* widget)
{
    sendMouse(widget, QEvent::MouseButtonPress);
    sendMouse(widget, QEvent::MouseButtonRelease);
}

void ScreenProbe::longPress(QWidget* widget)
{
    sendMouse(widget, QEvent::MouseButtonPress);
    // qWait keeps handling events during the 600 ms between press and release.
    QTest::qWait(600);
    sendMouse(widget, QEvent::MouseButtonRelease);
}

void ScreenProbe::drag(QWidget* widget, QPoint by, int steps, int stepMs, int holdMs)
{
    const QPoint start(10, 10);
    QTest::mousePress(widget, Qt::LeftButton, {}, start);
    if (holdMs > 0)
        QTest::qWait(holdMs);
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(widget, start + by * step / steps, stepMs);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, start + by, stepMs);
}

void ScreenProbe::wheel(QWidget* widget, QPoint angleDelta, QPoint pixelDelta, Qt::ScrollPhase phase)
{
    // As the platform delivers a wheel event: to the widget under the pointer, then up through its
    // parents until one takes it.
    QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, widget->rect().center());
    // childAt gives the deepest visible child at that point, or null when only the window itself
    // is there.
    QWidget* receiver = window->childAt(inWindow);
    for (QWidget* w = receiver ? receiver : window; w; w = w->parentWidget()) {
        const QPointF local = w->mapFrom(window, QPointF(inWindow));
        QWheelEvent event(local, w->mapToGlobal(local), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier, phase,
            false);
        QCoreApplication::sendEvent(w, &event);
        // A widget that does not handle the wheel ignores the event; the walk stops at the first
        // widget that leaves it accepted, or at the window.
        if (event.isAccepted() || w->isWindow())
            break;
    }
}

QList<QLineEdit*> ScreenProbe::fieldsShowingClearButton(const QWidget* widget)
{
    QList<QLineEdit*> fields;
    for (QLineEdit* field : widget->findChildren<QLineEdit*>()) {
        // The line edit's clear button is a tool button of its own; it fades in (opacity) with text.
        for (const QToolButton* button : field->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QVariant opacity = button->property("opacity");
            // The button counts when it is shown, inside the field's rectangle, and either has no
            // opacity property or is more than half faded in.
            if (field->isVisible() && button->isVisible() && field->rect().contains(button->geometry())
                && (!opacity.isValid() || opacity.toDouble() > 0.5)) {
                fields.append(field);
                break;
            }
        }
    }
    return fields;
}

QString ScreenProbe::clearButtonWhileEditingFault(const QWidget* screen, const QList<QLineEdit*>& fields)
{
    auto names = [](const QList<QLineEdit*>& list) {
        QStringList names;
        for (const QLineEdit* field : list)
            names.append(field->placeholderText());
        return QStringLiteral("[%1]").arg(names.join(QStringLiteral(", ")));
    };
    QWidget* window = screen->window();
    // Key clicks go to the window handle and reach the focused field only in an active window, so
    // without one the check stops at once.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return QStringLiteral("the window is not active");
    for (QLineEdit* field : fields) {
        // Clicks a third of the way in, away from the field's right edge.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 3, field->height() / 2));
        if (!QTest::qWaitFor([&] { return field->hasFocus(); }))
            return QStringLiteral("a click leaves no focus in ") + field->placeholderText();
        // First the field is empty, and no field should show a button. Then "12" is typed, and
        // only this field should. Earlier fields keep their typed text but have lost focus.
        for (const bool typed : { false, true }) {
            if (typed) {
                for (const char key : { '1', '2' })
                    QTest::keyClick(window->windowHandle(), key);
            }
            const QList<QLineEdit*> expected = typed ? QList<QLineEdit*> { field } : QList<QLineEdit*>();
            // qWaitFor leaves time for the fade-in. On timeout the message names, by placeholder,
            // the fields that show buttons.
            if (!QTest::qWaitFor([&] { return fieldsShowingClearButton(screen) == expected; }))
                return QStringLiteral("editing %1 %2: clear buttons on %3")
                    .arg(field->placeholderText(), typed ? QStringLiteral("typed") : QStringLiteral("empty"),
                        names(fieldsShowingClearButton(screen)));
        }
    }
    return QString();
}

void ScreenProbe::logIn(const QString& phone)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    // The same phone is stored under both keys and flushed at once, so the next start reads it.
    defaults.setObject(phone, QStringLiteral("key_current_user_name"));
    defaults.setObject(phone, QStringLiteral("userPhone"));
    defaults.synchronize();
}
