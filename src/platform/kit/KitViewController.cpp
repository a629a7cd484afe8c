/*
 * Gives each controller a load hook run once, a navigation item made on first request, a guarded
 * link to its navigation container, a switchable layer that eats pointer input, and a pending
 * transition that a container takes once. One first responder is shared by every controller
 * through a function-local static guarded pointer, which reads nullptr once that controller is
 * destroyed. showEvent triggers loading before the base show handling.
 */
#include "platform/kit/KitViewController.h"

#include "platform/kit/MainScreen.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/NavigationItem.h"

#include <QEvent>
#include <QMouseEvent>

namespace {
// Swallows every pointer event over the controller's view.
class TouchBlocker : public QWidget {
public:
    explicit TouchBlocker(QWidget* parent)
        : QWidget(parent)
    {
        // No background is painted, so the controller's content shows through; touch events must
        // be opted into before they reach event().
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_AcceptTouchEvents);
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            event->accept();
            return true;
        default:
            return QWidget::event(event);
        }
    }
};
QPointer<KitViewController>& firstResponderSlot()
{
    static QPointer<KitViewController> responder;
    return responder;
}
} // namespace

KitViewController::KitViewController(QWidget* parent)
    : QWidget(parent)
{
    resize(MainScreen::size());
}

KitViewController::~KitViewController() = default;

void KitViewController::loadViewIfNeeded()
{
    if (loaded)
        return;
    // Set before the hook runs, so a call from inside viewDidLoad returns at once instead of
    // running it again.
    loaded = true;
    viewDidLoad();
}

NavigationItem* KitViewController::navigationItem()
{
    if (!navItem)
        navItem = new NavigationItem(this);
    return navItem;
}

NavigationController* KitViewController::navigationController() const
{
    // The cast holds because setNavigationController, the only writer, takes a
    // NavigationController.
    return static_cast<NavigationController*>(navController.data());
}

void KitViewController::setNavigationController(NavigationController* controller)
{
    navController = controller;
}

double KitViewController::topLayoutOffset() const
{
    // With no version setting the version reads as 0, giving 44.
    return MainScreen::systemVersion() >= 7 ? 64 : 44;
}

void KitViewController::setUserInteractionEnabled(bool enabled)
{
    if (enabled) {
        if (touchBlocker)
            touchBlocker->hide();
        return;
    }
    if (!touchBlocker)
        touchBlocker = new TouchBlocker(this);
    touchBlocker->setGeometry(rect());
    touchBlocker->show();
    touchBlocker->raise();
}

bool KitViewController::isUserInteractionEnabled() const
{
    // isHidden rather than isVisible: the layer still counts as blocking while the controller
    // itself is off screen.
    return !touchBlocker || touchBlocker->isHidden();
}

bool KitViewController::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    // Replaces any earlier responder; that one is not told.
    firstResponderSlot() = this;
    return true;
}

bool KitViewController::isFirstResponder() const
{
    return firstResponderSlot() == this;
}

KitViewController* KitViewController::firstResponder()
{
    return firstResponderSlot();
}

void KitViewController::addAnimation(const std::shared_ptr<Transition>& transition, const QString& key)
{
    Q_UNUSED(key)
    pendingTransition = transition;
}

std::shared_ptr<Transition> KitViewController::takeAnimation()
{
    // Handing the transition out clears it, so each one is taken at most once.
    return std::exchange(pendingTransition, nullptr);
}

void KitViewController::showEvent(QShowEvent* event)
{
    loadViewIfNeeded();
    QWidget::showEvent(event);
}

void KitViewController::resizeEvent(QResizeEvent* event)
{
    if (touchBlocker)
        touchBlocker->setGeometry(rect());
    QWidget::resizeEvent(event);
}
