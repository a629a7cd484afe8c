#pragma once

#include "platform/kit/KitViewController.h"

#include <QList>
#include <QPointer>

#include <functional>

class NavigationBar;
class QAbstractAnimation;

// A stack of controllers under a title bar. The top controller fills the area below the bar (its
// topLayoutOffset()); the others are hidden. Push and pop run the appearance hooks of both ends
// at once (will-disappear, will-appear, then did-disappear, did-appear), so the stack and the hooks
// never wait for an animation; the slide is only drawn. A popped controller is deleted once it is
// off screen. A transition added with addAnimation() replaces the slide of the next change. While
// the slide runs, the controller's view (its screens and the title bar) takes no pointer input.
class NavigationController : public KitViewController {
    Q_OBJECT
public:
    explicit NavigationController(KitViewController* rootViewController, QWidget* parent = nullptr);
    ~NavigationController() override;

    [[nodiscard]] QList<KitViewController*> viewControllers() const;
    [[nodiscard]] KitViewController* topViewController() const;
    [[nodiscard]] NavigationBar* navigationBar() const { return bar; }

    void pushViewController(KitViewController* controller, bool animated);
    // Pops the top controller unless it is the only one; answers it (it is deleted later).
    KitViewController* popViewControllerAnimated(bool animated);
    // Pops every controller above the given one; nothing when it is not on the stack.
    QList<KitViewController*> popToViewController(KitViewController* controller, bool animated);
    QList<KitViewController*> popToRootViewControllerAnimated(bool animated);

    // Ends a running slide at once (its end state and clean-up take effect).
    void finishTransition();

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

Q_SIGNALS:
    void topChanged(KitViewController* top);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutTop();
    QRect contentRect(const KitViewController* controller) const;
    void changeTop(KitViewController* from, KitViewController* to, bool push, bool animated,
        const QList<KitViewController*>& discarded);
    void animate(KitViewController* from, KitViewController* to, bool push,
        const std::shared_ptr<Transition>& transition, std::function<void()> done);

    QList<QPointer<KitViewController>> stack;
    NavigationBar* bar;
    QPointer<QAbstractAnimation> running;
    std::function<void()> runningDone;
};
