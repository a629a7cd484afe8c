/*
 * Keeps a stack of controllers and shows its top under a NavigationBar. Push and pop rebuild the
 * stack first; changeTop then runs the appearance hooks, lays out the new top and either slides
 * both screens or ends at once. What must wait for the slide's end (hiding the old screen,
 * deleting popped controllers, setting the final geometry) is one closure held in runningDone.
 * finishTransition runs it once, whether the group finishes, a new change begins or the controller
 * is destroyed.
 */
#include "platform/kit/NavigationController.h"

#include "platform/kit/NavigationBar.h"

#include <QApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace {

// Hands the keyboard focus from the leaving screen to the first widget of the new one that takes
// it from the keyboard, as hiding the leaving screen would at the end of the slide; so what the
// rider types while the screens slide reaches the new screen, not the one going away.
void handFocusOn(QWidget* from, QWidget* to)
{
    // Nothing moves unless the focus is inside the leaving screen; focus elsewhere, such as in the
    // title bar or another window, stays where it is.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !from->isAncestorOf(focused))
        return;
    // The walk starts after `to` and stops on coming back to it or at the end of the chain, taking
    // the first descendant that is shown within `to`, enabled and reachable by Tab.
    for (QWidget* widget = to->nextInFocusChain(); widget && widget != to; widget = widget->nextInFocusChain()) {
        if (to->isAncestorOf(widget) && widget->isVisibleTo(to) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace

NavigationController::NavigationController(KitViewController* rootViewController, QWidget* parent)
    : KitViewController(parent)
    , bar(new NavigationBar(this))
{
    // A null root leaves the stack empty; the first push then has no leaving screen, so it shows
    // without a slide.
    if (rootViewController) {
        rootViewController->setParent(this);
        rootViewController->setNavigationController(this);
        stack.append(rootViewController);
        layoutTop();
    }
}

NavigationController::~NavigationController()
{
    finishTransition();
}

QList<KitViewController*> NavigationController::viewControllers() const
{
    QList<KitViewController*> list;
    for (const auto& controller : stack)
        if (controller)
            list.append(controller);
    return list;
}

KitViewController* NavigationController::topViewController() const
{
    const auto list = viewControllers();
    return list.isEmpty() ? nullptr : list.last();
}

QRect NavigationController::contentRect(const KitViewController* controller) const
{
    // The top offset is rounded to whole pixels: an offset of 64 in a controller 480 high gives
    // the screen (0, 64, width, 416).
    const int top = qRound(controller->topLayoutOffset());
    return QRect(0, top, width(), height() - top);
}

void NavigationController::layoutTop()
{
    KitViewController* top = topViewController();
    if (!top) {
        bar->hide();
        return;
    }
    // The bar is exactly as tall as the top's offset and is hidden when that is 0; raising it last
    // keeps it above the screens.
    const int offset = qRound(top->topLayoutOffset());
    bar->setGeometry(0, 0, width(), offset);
    bar->setVisible(offset > 0);
    bar->setItem(top->navigationItem());
    top->setGeometry(contentRect(top));
    bar->raise();
}

void NavigationController::resizeEvent(QResizeEvent* event)
{
    KitViewController::resizeEvent(event);
    // During a slide the animations own the geometries; the end closure sets the new top's
    // rectangle once the slide is over.
    if (!running)
        layoutTop();
}

void NavigationController::pushViewController(KitViewController* controller, bool animated)
{
    // A null controller, or one already on the stack, is ignored, so pushing the same screen twice
    // does nothing.
    if (!controller || viewControllers().contains(controller))
        return;
    KitViewController* from = topViewController();
    controller->setParent(this);
    controller->setNavigationController(this);
    stack.append(controller);
    changeTop(from, controller, true, animated, {});
}

KitViewController* NavigationController::popViewControllerAnimated(bool animated)
{
    const auto list = viewControllers();
    if (list.size() < 2)
        return nullptr;
    const auto popped = popToViewController(list.at(list.size() - 2), animated);
    return popped.isEmpty() ? nullptr : popped.first();
}

QList<KitViewController*> NavigationController::popToViewController(KitViewController* controller, bool animated)
{
    const auto list = viewControllers();
    const auto index = list.indexOf(controller);
    // Popping to the current top, or to a controller not on the stack, changes nothing and answers
    // an empty list.
    if (index < 0 || index == list.size() - 1)
        return {};
    const QList<KitViewController*> discarded = list.mid(index + 1);
    stack.clear();
    for (KitViewController* kept : list.mid(0, index + 1))
        stack.append(kept);
    changeTop(list.last(), controller, false, animated, discarded);
    return discarded;
}

QList<KitViewController*> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    const auto list = viewControllers();
    return list.isEmpty() ? QList<KitViewController*>() : popToViewController(list.first(), animated);
}

void NavigationController::changeTop(KitViewController* from, KitViewController* to, bool push, bool animated,
    const QList<KitViewController*>& discarded)
{
    // A slide still running is ended first, so its closure hides the old screen and deletes its
    // popped controllers before this change starts.
    finishTransition();
    to->loadViewIfNeeded();
    if (from)
        from->viewWillDisappear(animated);
    to->viewWillAppear(animated);
    layoutTop();
    to->show();
    to->raise();
    // On a pop the leaving screen stays above the one it uncovers; on a push the new screen covers
    // the old one.
    if (from && !push)
        from->raise();
    if (from && push && from != to)
        handFocusOn(from, to);
    bar->raise();

    QList<QPointer<KitViewController>> gone;
    for (KitViewController* controller : discarded) {
        // Popped controllers are detached at once but kept alive until the end closure, so they
        // stay visible through the slide.
        controller->setNavigationController(nullptr);
        gone.append(controller);
    }
    QPointer<KitViewController> leaving = from;
    auto done = [leaving, gone, to = QPointer<KitViewController>(to), this]() {
        if (leaving && leaving != to)
            leaving->hide();
        for (const auto& controller : gone)
            if (controller)
                controller->deleteLater();
        if (to)
            to->setGeometry(contentRect(to));
    };
    const std::shared_ptr<Transition> transition = takeAnimation();
    // An added transition is used even when animated is false; there is no slide without a leaving
    // screen or while the controller is not shown, and the closure then runs at once.
    if (from && from != to && (transition || animated) && isVisible())
        animate(from, to, push, transition, done);
    else
        done();

    // The did-hooks run right away, not when the slide ends, so callers see the new top before it
    // is in place.
    if (from)
        from->viewDidDisappear(animated);
    to->viewDidAppear(animated);
    Q_EMIT topChanged(to);
}

void NavigationController::animate(KitViewController* from, KitViewController* to, bool push,
    const std::shared_ptr<Transition>& transition, std::function<void()> done)
{
    auto* group = new QParallelAnimationGroup(this);
    const QRect toEnd = contentRect(to);
    const QRect fromStart = from->geometry();
    // Durations are in seconds, 0.3 when no transition is given, so the default slide runs 300 ms.
    const int duration = qRound((transition ? transition->duration : 0.3) * 1000);
    auto slide = [group, duration](QWidget* widget, const QRect& start, const QRect& end) {
        auto* animation = new QPropertyAnimation(widget, "geometry", group);
        animation->setStartValue(start);
        animation->setEndValue(end);
        animation->setDuration(duration);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        group->addAnimation(animation);
    };
    if (transition && transition->type == Transition::Flip) {
        // The new page turns in around its vertical middle line.
        const QRect start(toEnd.center().x(), toEnd.y(), 1, toEnd.height());
        slide(to, start, toEnd);
    } else if (transition) {
        // The subtype names the side the new screen enters from, and the old one leaves by the
        // same distance the other way: FromRight in a view 320 wide takes the new screen from x
        // 320 to 0 and the old one from 0 to -320.
        QPoint shift;
        switch (transition->subtype) {
        case Transition::FromBottom:
            shift = QPoint(0, toEnd.height());
            break;
        case Transition::FromTop:
            shift = QPoint(0, -toEnd.height());
            break;
        case Transition::FromLeft:
            shift = QPoint(-toEnd.width(), 0);
            break;
        case Transition::FromRight:
            shift = QPoint(toEnd.width(), 0);
            break;
        }
        slide(to, toEnd.translated(shift), toEnd);
        slide(from, fromStart, fromStart.translated(-shift));
    } else if (push) {
        // The default push brings the new screen in from a full width while the old one drifts a
        // third to the left; at 320 wide it ends at -106 after integer division.
        slide(to, toEnd.translated(toEnd.width(), 0), toEnd);
        slide(from, fromStart, fromStart.translated(-fromStart.width() / 3, 0));
    } else {
        // A pop mirrors the push: the old screen leaves by its full width to the right and the new
        // one comes in from a third to the left.
        slide(from, fromStart, fromStart.translated(fromStart.width(), 0));
        slide(to, toEnd.translated(-toEnd.width() / 3, 0), toEnd);
    }
    running = group;
    runningDone = std::move(done);
    // Both screens are moving: until they are in place, neither they nor the title bar take a
    // press (a double-click would open a screen twice or go back two). A press begun before the
    // move still gets its release where it was pressed.
    setUserInteractionEnabled(false);
    // Only the group still held in running may end the transition, so a late signal from a group
    // that was replaced does nothing.
    connect(group, &QAbstractAnimation::finished, this, [this, group]() {
        if (running == group)
            finishTransition();
    });
    group->start();
}

void NavigationController::finishTransition()
{
    if (running) {
        QAbstractAnimation* animation = running;
        // running is cleared before stop(), so the finished handler cannot end it again, and
        // interaction comes back only when a slide was actually running.
        running = nullptr;
        animation->stop();
        animation->deleteLater();
        setUserInteractionEnabled(true);
    }
    if (runningDone) {
        // The closure is moved out before it runs, so it cannot run twice if it leads back here.
        auto done = std::move(runningDone);
        runningDone = nullptr;
        done();
    }
}

void NavigationController::viewWillAppear(bool animated)
{
    if (KitViewController* top = topViewController()) {
        top->loadViewIfNeeded();
        top->viewWillAppear(animated);
    }
}

void NavigationController::viewDidAppear(bool animated)
{
    if (KitViewController* top = topViewController())
        top->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated)
{
    if (KitViewController* top = topViewController())
        top->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated)
{
    if (KitViewController* top = topViewController())
        top->viewDidDisappear(animated);
}
