#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;
class TableView;
class ViewController;
struct IndexPath;

// What a screen test reads off the running application: the toasts on screen, the busy state, the
// analytics calls logged so far; and a tap on a table row as a rider makes it.
class ScreenProbe {
public:
    // Texts of the toasts that exist now, oldest first.
    static QStringList toastTexts(const QWidget* window);
    // The busy indicator turns and the root container takes no touches.
    static bool isBusy(const ViewController* root);
    // The analytics log's lines as "call\targument" (time stamps dropped).
    static QStringList analyticsCalls();
    // Presses and releases on the middle of the row.
    static void tapRow(TableView* table, const IndexPath& indexPath);
};
