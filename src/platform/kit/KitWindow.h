#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/kit/KitViewController.h"

// The application's window: the main screen's size, showing one root view controller that fills
// it. Replacing the root controller deletes the old one. The last window made key is the one
// alerts and pop-ups go to. While a payment window waits for its answer, the window refuses to
// close and brings the payment window forward instead: the payment's result is shown here.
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

    // Work that the first screen does not need waits for the window's first paint: it runs at
    // once when a root has painted already, else right after that first paint, in the order
    // given. A window that is never drawn (hidden, minimised) runs it after firstPaintWaitMs at
    // the latest. The context object is required: work whose context is gone by then is dropped.
    void afterFirstPaint(QObject* context, std::function<void()> work);
    // True once that work has run: work given from now on runs at once.
    [[nodiscard]] bool isPastFirstPaint() const { return deferralOver; }
    static constexpr int firstPaintWaitMs = 1000;

Q_SIGNALS:
    // Once, at the end of the first paint after the root view controller was set.
    void rootPainted(KitViewController* root);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Deferred {
        QPointer<QObject> context;
        std::function<void()> work;
    };
    void runDeferred();

    QPointer<KitViewController> root;
    bool rootPaintSeen = false;
    bool deferralOver = false;
    std::vector<Deferred> deferred;
    QTimer deferredLimit;
};
