#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/kit/KitViewController.h"

// The application's window: the main screen's size, showing one root view controller that fills
// it. Replacing the root controller deletes the old one. The last window made key is the one
// alerts and pop-ups go to.
class KitWindow : public QWidget {
    Q_OBJECT
public:
    explicit KitWindow(QWidget* parent = nullptr);
    ~KitWindow() override;

    [[nodiscard]] KitViewController* rootViewController() const { return root; }
    void setRootViewController(KitViewController* controller);
    void makeKeyAndVisible();

    // The key window, or nullptr before one is made.
    static KitWindow* keyWindow();

Q_SIGNALS:
    // Once, at the end of the first paint after the root view controller was set.
    void rootPainted(KitViewController* root);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<KitViewController> root;
    bool rootPaintSeen = false;
};
