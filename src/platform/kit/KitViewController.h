#pragma once

#include "platform/kit/Transition.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class NavigationController;
class NavigationItem;

// A screen-sized widget with the life-cycle hooks of a view controller: viewDidLoad runs once,
// before the widget is first shown or when loadViewIfNeeded() asks for it; the appearance hooks
// run as a container shows and hides it. A new controller starts with the main screen's size.
class KitViewController : public QWidget {
    Q_OBJECT
public:
    explicit KitViewController(QWidget* parent = nullptr);
    ~KitViewController() override;

    void loadViewIfNeeded();
    [[nodiscard]] bool isViewLoaded() const { return loaded; }

    NavigationItem* navigationItem();
    // The navigation controller this controller sits in, or nullptr.
    [[nodiscard]] NavigationController* navigationController() const;
    void setNavigationController(NavigationController* controller);

    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }
    // Where a container places this controller's content below the top of its area (the room a
    // title bar takes); 0 means the title bar is hidden while it is on top.
    virtual double topLayoutOffset() const;
    virtual int preferredStatusBarStyle() const { return 0; }

    // Motion events (a shake of the device) go to the first responder: the one controller that
    // last became it, while its view is on screen (see ShakeShortcut).
    enum EventSubtype { EventSubtypeNone = 0, EventSubtypeMotionShake = 1 };
    [[nodiscard]] virtual bool canBecomeFirstResponder() const { return false; }
    // YES when the controller can become the first responder and now is.
    bool becomeFirstResponder();
    [[nodiscard]] bool isFirstResponder() const;
    [[nodiscard]] static KitViewController* firstResponder();
    virtual void motionBegan(int subtype) { Q_UNUSED(subtype) }
    virtual void motionEnded(int subtype) { Q_UNUSED(subtype) }
    virtual void motionCancelled(int subtype) { Q_UNUSED(subtype) }

    // With NO, no touch reaches the controller's view or anything in it (a transparent layer over
    // it takes them), until YES again.
    void setUserInteractionEnabled(bool enabled);
    [[nodiscard]] bool isUserInteractionEnabled() const;

    // The transition to play when this controller's content changes next (as a layer animation
    // added under a key); a container takes it at its next push or pop.
    void addAnimation(const std::shared_ptr<Transition>& transition, const QString& key);
    std::shared_ptr<Transition> takeAnimation();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool loaded = false;
    NavigationItem* navItem = nullptr;
    QPointer<KitViewController> navController;
    QWidget* touchBlocker = nullptr;
    std::shared_ptr<Transition> pendingTransition;
};
