#pragma once

#include <QList>
#include <QPoint>
#include <Qt>
#include <QString>
#include <QStringList>

class QLineEdit;
class QWidget;
class TableView;
class ViewController;
struct IndexPath;

// What a screen test reads off the running application: the toasts on screen, the busy state, the
// analytics calls logged so far; and taps, long presses and a login as a rider makes them.
class ScreenProbe {
public:
    // Texts of the toasts that exist now, oldest first.
    static QStringList toastTexts(const QWidget* window);
    // The busy indicator turns and the root container takes no touches.
    static bool isBusy(const ViewController* root);
    // The analytics log's lines as "call\targument" (time stamps dropped).
    static QStringList analyticsCalls();
    // The text of the label tagged so in that row of the table's list section (1), built as the
    // table builds it; "<none>" without such a label.
    static QString rowLabelText(TableView* table, int row, int tag);
    // Presses and releases on the middle of the row.
    static void tapRow(TableView* table, const IndexPath& indexPath);
    // Presses and releases near the widget's top left corner.
    static void tap(QWidget* widget);
    // Holds the mouse down on the widget longer than a long press takes, then lets go.
    static void longPress(QWidget* widget);
    // Presses on the widget, holds still for holdMs, moves by `by` in `steps` equal moves stepMs
    // apart and lets go: every event goes to the widget, as a press holds the mouse.
    static void drag(QWidget* widget, QPoint by, int steps, int stepMs, int holdMs = 0);
    // A wheel turn (angle, in eighths of a degree) or a touchpad scroll (pixels) over the middle
    // of the widget, delivered as the platform delivers it (to what lies under the pointer).
    static void wheel(QWidget* widget, QPoint angleDelta, QPoint pixelDelta = QPoint(),
        Qt::ScrollPhase phase = Qt::NoScrollPhase);
    // The text fields inside the widget whose clear button is on screen (shown within the field and
    // faded in), in the order the widget holds them.
    static QList<QLineEdit*> fieldsShowingClearButton(const QWidget* widget);
    // Clicks into each field in turn, first empty, then after typing into it, and checks that only the
    // field being edited, once it holds text, shows its clear button. Returns what went wrong, or
    // an empty text.
    static QString clearButtonWhileEditingFault(const QWidget* screen, const QList<QLineEdit*>& fields);
    // A rider logged in with that phone number, as the login screen leaves the keys.
    static void logIn(const QString& phone);
};
