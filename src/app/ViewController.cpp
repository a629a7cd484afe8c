/*
 * Root controller of the application: it holds one contained controller (a navigation controller)
 * under itself and turns screen requests into pushes and pops on it, giving each pushed screen a
 * back button. It owns the user, summary and live-bus providers and the location service, and
 * hands their results to every screen on the stack or only to the top one. An application-wide
 * event filter blocks keys while the busy indicator is up, drops held-Enter repeats in line edits
 * and maps back keys onto the visible back button. viewDidLoad creates all of this; viewWillAppear
 * and viewWillDisappear attach and detach the observer and location delegate, and the destructor
 * undoes both. Arrival alarms go from the live-bus results to an in-window alert or a local
 * notification, with the alert as fallback when the notification could not be shown.
 */
#include "app/ViewController.h"

#include "app/BaseViewController.h"
#include "app/Configs.h"
#include "data/UserInfo.h"
#include "controls/Toast.h"
#include "store/MQuellor.h"
#include "data/ActiveInfo.h"
#include "data/AlarmInfo.h"
#include "platform/kit/LocalNotification.h"
#include "platform/kit/LocalNotificationCenter.h"
#include "util/Tools.h"
#include <QLabel>
#include "platform/kit/ActivityIndicatorView.h"
#include "platform/kit/AlertView.h"
#include "config/AppConfig.h"
#include "platform/kit/AppState.h"
#include "platform/kit/HeldKeys.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/MAnimation.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/NavigationItem.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/StorePage.h"
#include "platform/kit/SystemSound.h"
#include "platform/kit/UserDefaults.h"
#include "platform/mapkit/MapLocationService.h"
#include "util/Fonts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>

#include <utility>

namespace {
// The object name of the back buttons that setTitleBarButton makes.
const QString backButtonName = QStringLiteral("backButton");
} // namespace

// Only stores the root controller; viewDidLoad parents, sizes and shows it through
// setMainViewController.
ViewController::ViewController(KitViewController* rootViewController, QWidget* parent)
    : KitViewController(parent)
    , mainController(rootViewController)
{
}

ViewController::~ViewController()
{
    // Removes the application-wide filter that viewDidLoad installs.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    // Clears the delegate so the location service no longer calls back into this object while it
    // is torn down.
    if (_locationService)
        _locationService->setDelegate(nullptr);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ViewController::viewDidLoad()
{
    KitViewController::viewDidLoad();
    // The stored controller equals the argument, so the replace branch is skipped and this only
    // parents, sizes and shows the root given to the constructor.
    setMainViewController(mainController);
    const KitImage pattern = KitImage::named(QStringLiteral("bg_page_img"));
    // A flat light grey stands in when the background pattern image cannot be loaded.
    _bgColor = pattern.isNull() ? QBrush(QColor(0xEE, 0xEE, 0xEE)) : QBrush(pattern.toPixmap());
    // Read here and again in each viewWillAppear, so changes written to the defaults by other
    // screens are picked up on return.
    _userInfo = UserInfo::fromUserDefaults();
    _userProvider = std::make_unique<UserProvider>();
    _userProvider->setDelegate(this);
    _summaryTrackProvider = std::make_unique<SummaryTrackProvider>();
    _summaryTrackProvider->setDelegate(this);
    // Updates start now, but the delegate is set only between viewWillAppear and
    // viewWillDisappear, so fixes before the first appearance reach no screen.
    _locationService = new MapLocationService(this);
    _locationService->startUserLocationService();
    // Zero marks "no fix yet": didUpdateUserLocation skips zero coordinates and compares new ones
    // with these.
    _mylat = 0;
    _mylng = 0;
    _realbusTrackProvider = std::make_unique<RealbusTrackProvider>();
    _realbusTrackProvider->setDelegate(this);
    _realbusTrackProvider->setBuslineNum(1);
    alarmSound = SystemSound::create(QStringLiteral("alarm"), QStringLiteral("wav"));
    // The fallback path for arrival alarms that the desktop could not show
    // (onLocalNotificationNotShown).
    connect(&LocalNotificationCenter::shared(), &LocalNotificationCenter::notShown, this,
        &ViewController::onLocalNotificationNotShown);
    // Sees every key before the widget with the focus does (eventFilter).
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

void ViewController::viewWillAppear(bool animated)
{
    KitViewController::viewWillAppear(animated);
    _userInfo = UserInfo::fromUserDefaults();
    auto& center = NotificationCenter::defaultCenter();
    // Removing first keeps one registration however many times the view appears; without it each
    // appearance would add another handler.
    center.removeObserver(this);
    center.addObserver(this, QStringLiteral("Notification"), [this](const QVariant& object) { Notification(object); });
    // The delegate is set on each appearance and cleared in viewWillDisappear, so only a visible
    // root receives location updates.
    if (_locationService)
        _locationService->setDelegate(this);
    if (mainController)
        mainController->viewWillAppear(animated);
}

void ViewController::viewWillDisappear(bool animated)
{
    // Teardown runs in reverse of viewWillAppear: delegate off, child told, base class last.
    if (_locationService)
        _locationService->setDelegate(nullptr);
    if (mainController)
        mainController->viewWillDisappear(animated);
    KitViewController::viewWillDisappear(animated);
}

// Containment

void ViewController::setMainViewController(KitViewController* controller)
{
    // A replaced controller is deleted only if it is parented to this root; one that was
    // reparented elsewhere is left alone. Passing the current controller skips this and just
    // re-lays it out.
    if (mainController && mainController != controller && mainController->parentWidget() == this) {
        // The root held the replaced controller and nothing else does: it goes with its screens.
        KitViewController* replaced = mainController;
        replaced->hide();
        replaced->setParent(nullptr);
        // deleteLater rather than delete, so a replaced controller that is still inside one of its
        // own event handlers is not destroyed under it.
        replaced->deleteLater();
    }
    mainController = controller;
    if (!controller)
        return;
    controller->setParent(this);
    // Sized to the current rect only; lower() keeps it beneath the busy indicator and any other
    // overlay children of this root.
    controller->setGeometry(rect());
    controller->show();
    controller->lower();
}

QList<KitViewController*> ViewController::getControllers() const
{
    // Any other kind of contained controller yields an empty list, and every stack-based method
    // below then does nothing.
    if (auto* nav = qobject_cast<NavigationController*>(mainController.data()))
        return nav->viewControllers();
    return {};
}

// Navigation

void ViewController::showPage(BaseViewController* opener, BaseViewController* screen)
{
    showPage(opener, screen, nullptr);
}

void ViewController::showPage(BaseViewController* opener, BaseViewController* screen, const FilterObjPtr& filter)
{
    if (!screen)
        return;
    // The opener's view position is passed as the origin flag; 0 when there is no opener.
    const qint64 flag = opener ? opener->getMyViewPosition() : 0;
    screen->setFromFlag(flag);
    // The filter comes first, so the title bar may depend on it.
    screen->setFilter(filter, flag);
    setTitleBarButton(screen);
    // The push is animated in the default way; the two-argument overload passes animation type 0.
    pushViewController(screen, true);
}

void ViewController::pushViewController(KitViewController* screen, bool animated)
{
    pushViewController(screen, animated, 0);
}

void ViewController::pushViewController(KitViewController* screen, bool animated, unsigned animationType)
{
    // The contained controller is a navigation controller (no tab bar exists in this application).
    auto* nav = qobject_cast<NavigationController*>(mainController.data());
    if (!nav || !screen)
        return;
    // When a custom animation exists it is added to the navigation controller and the push runs
    // unanimated, so the two animations do not play together.
    if (auto animation = MAnimation::getAnimation(animationType)) {
        nav->addAnimation(animation, QStringLiteral("animation"));
        nav->pushViewController(screen, false);
    } else {
        nav->pushViewController(screen, animated);
    }
}

void ViewController::goBack()
{
    back(nullptr);
}

void ViewController::back(QObject* sender)
{
    Q_UNUSED(sender)
    if (auto* nav = qobject_cast<NavigationController*>(mainController.data()))
        nav->popViewControllerAnimated(true);
}

void ViewController::showPrevious(BaseViewController* opener, qint64 pos, const FilterObjPtr& filter)
{
    const auto stack = getControllers();
    // With fewer than two screens there is nothing below the top to search, so this falls back to
    // a plain back.
    if (stack.size() < 2) {
        back(nullptr);
        return;
    }
    // From just below the top down to the first screen; the top screen is never the target.
    BaseViewController* target = nullptr;
    // Example: stack A(pos 1), B(pos 2), C(pos 3) and pos 1: the loop checks B, then A, and pops
    // to A; pos 3 matches only the top and so does nothing.
    for (qsizetype index = stack.size() - 2; index >= 0; --index) {
        auto* screen = qobject_cast<BaseViewController*>(stack.at(index));
        if (screen && screen->getMyViewPosition() == pos) {
            target = screen;
            break;
        }
    }
    // No such screen below the top: nothing happens (the callers only name screens on the stack).
    if (!target)
        return;
    // The target gets its filter and origin before the pop, so it can refresh before it shows
    // again.
    target->onRestart(filter, opener ? opener->getMyViewPosition() : 0);
    doPrevious(target);
}

void ViewController::doPrevious(KitViewController* screen)
{
    if (auto* nav = qobject_cast<NavigationController*>(mainController.data()))
        nav->popToViewController(screen, true);
}

BaseViewController* ViewController::getPageObjByPos(qint64 pos) const
{
    const auto stack = getControllers();
    // Searches from the top, so when two screens share a position the upper one is returned.
    for (qsizetype index = stack.size() - 1; index >= 0; --index) {
        auto* screen = qobject_cast<BaseViewController*>(stack.at(index));
        if (screen && screen->getMyViewPosition() == pos)
            return screen;
    }
    return nullptr;
}

void ViewController::goBack(bool animated, unsigned animationType)
{
    // Same animation handling as pushViewController: a custom animation replaces the built-in one.
    auto* nav = qobject_cast<NavigationController*>(mainController.data());
    if (!nav)
        return;
    if (auto animation = MAnimation::getAnimation(animationType)) {
        nav->addAnimation(animation, QStringLiteral("animation"));
        nav->popViewControllerAnimated(false);
    } else {
        nav->popViewControllerAnimated(animated);
    }
}

void ViewController::goHome(bool animated, unsigned animationType)
{
    auto* nav = qobject_cast<NavigationController*>(mainController.data());
    if (!nav)
        return;
    if (auto animation = MAnimation::getAnimation(animationType)) {
        nav->addAnimation(animation, QStringLiteral("animation"));
        nav->popToRootViewControllerAnimated(false);
    } else {
        nav->popToRootViewControllerAnimated(animated);
    }
}

// Title bar

namespace {
QFont titleBarFont()
{
    return Fonts::boldSystemFontOfSize(17);
}
} // namespace

QSizeF ViewController::measureBackTitle(const QString& title, double maxWidth)
{
    // An empty title measures as zero, which gives the back button its 30-pixel minimum width.
    if (title.isEmpty())
        return QSizeF(0, 0);
    const QFontMetricsF metrics(titleBarFont());
    const double w = metrics.horizontalAdvance(title);
    // Width is the text advance rounded up and capped by maxWidth (a negative maxWidth becomes 0);
    // height is capped at the 44-pixel bar. Example: advance 63.2 with maxWidth 220 gives 64.
    return QSizeF(qMin(qMax(0.0, maxWidth), std::ceil(w)), qMin(44.0, std::ceil(metrics.height())));
}

void ViewController::setTitleBarButton(BaseViewController* screen)
{
    if (!screen)
        return;
    QString title = screen->getBackTitle();
    // Only a null title falls back to the configured title; an empty but non-null title is kept
    // and shows no text.
    if (title.isNull())
        title = Configs::getTitleByPos(screen->getMyViewPosition());
    double rightWidth = 0;
    if (QWidget* right = screen->getRightBarView()) {
        screen->navigationItem()->setRightBarButtonItem(BarButtonItem::withCustomView(right));
        // The right view's width is read before measuring, so the back title yields space to it.
        rightWidth = right->width();
    }
    // Example: root width 320 and a 60-wide right view leave at most 220 for the title.
    const QSizeF measured = measureBackTitle(title, width() - rightWidth - 40);

    // Text width plus 30 leaves room for the 15-pixel left inset and the background's ends; 44
    // matches the height cap in measureBackTitle.
    auto* backButton = new KitButton(QRect(0, 0, qRound(measured.width() + 30), 44));
    // reachableBackButton accepts only buttons with this name, so keys never click other left-bar
    // views.
    backButton->setObjectName(backButtonName);
    backButton->setTitle(title);
    backButton->setTitleColor(Qt::black);
    backButton->setTitleColor(Qt::gray, KitButton::Highlighted);
    backButton->setTitleShadowColor(Qt::lightGray, QPointF(0, 1));
    backButton->setTitleFont(titleBarFont());
    backButton->setContentHorizontalAlignment(KitButton::AlignLeft);
    backButton->setTitleEdgeInsets(QMargins(15, 1, 0, 0));
    backButton->setBackgroundImage(KitImage::named(QStringLiteral("btn_back_normal")).stretchableImage(30, 22));
    // Every pushed screen gets its own new button; a click pops one screen whatever screen it sits
    // on.
    connect(backButton, &QAbstractButton::clicked, this, [this]() { back(nullptr); });
    screen->navigationItem()->setLeftBarButtonItem(BarButtonItem::withCustomView(backButton));
}

QAbstractButton* ViewController::reachableBackButton() const
{
    const auto stack = getControllers();
    if (stack.isEmpty() || !window())
        return nullptr;
    // Only the top screen's left bar view is considered.
    auto* button = qobject_cast<QAbstractButton*>(stack.last()->navigationItem()->leftBarButtonView());
    if (!button || button->objectName() != backButtonName || !button->isVisible() || !button->isEnabled())
        return nullptr;
    // Only where a click on its middle would land on it.
    QWidget* hit = window()->childAt(button->mapTo(window(), button->rect().center()));
    // A button covered by another widget at its centre, such as an overlay, is not returned, so
    // back keys cannot reach a control the pointer could not.
    return hit == button || button->isAncestorOf(hit) ? button : nullptr;
}

// Deliveries

void ViewController::deliverToAll(const std::function<void(BaseViewController*)>& send) const
{
    // The stack is copied into guarded pointers first, so a screen that a delivery deletes (for
    // instance by popping itself) is skipped instead of used after deletion.
    QList<QPointer<BaseViewController>> screens;
    for (KitViewController* controller : getControllers())
        if (auto* screen = qobject_cast<BaseViewController*>(controller))
            screens.append(screen);
    for (const auto& screen : screens)
        if (screen)
            send(screen);
}

void ViewController::deliverToTop(const std::function<void(BaseViewController*)>& send) const
{
    const auto stack = getControllers();
    if (stack.isEmpty())
        return;
    // A top controller that is not a BaseViewController receives nothing.
    if (auto* screen = qobject_cast<BaseViewController*>(stack.last()))
        send(screen);
}

// Messages and alerts

void ViewController::showDialog(const QString& text)
{
    // A transient toast shown for 2000 ms, not a modal alert.
    Toast::makeText(text, 2000, this)->show();
}

void ViewController::showDialog(const QString& text, bool isAlert, AlertViewDelegate* delegate)
{
    showDialog(text, isAlert, delegate, QStringLiteral("确定"), QStringLiteral("取消"));
}

void ViewController::showDialog(const QString& text, bool isAlert, AlertViewDelegate* delegate,
    const QString& okText, const QString& cancelText)
{
    if (!isAlert) {
        showDialog(text);
        return;
    }
    // The confirming text sits on the cancel button (index 0).
    QStringList others;
    // A null cancel text gives a one-button alert; an empty but non-null text still adds a button.
    if (!cancelText.isNull())
        others.append(cancelText);
    auto* alert = new AlertView(QString(), text, delegate, okText, others);
    alert->show();
}

// Busy indicator

void ViewController::showProgress(const QString& text)
{
    Q_UNUSED(text) // the indicator shows no text
    showProgress();
}

void ViewController::showProgress()
{
    AppState::shared().setNetworkActivityIndicatorVisible(true);
    // Created once and reused on later calls.
    if (!myIndicator) {
        myIndicator = new ActivityIndicatorView(this);
        myIndicator->setObjectName(QStringLiteral("myIndicator"));
        myIndicator->resize(80, 80);
        myIndicator->setBackgroundColor(QColor(0, 0, 0, 128));
        myIndicator->setCornerRadius(6);
    }
    // Re-centred on every call, so a resize between calls is followed.
    myIndicator->move((width() - 80) / 2, (height() - 80) / 2);
    // Besides blocking the pointer, this makes eventFilter swallow all keyboard events through
    // blockKeysWhileBusy.
    setUserInteractionEnabled(false);
    myIndicator->startAnimating();
}

void ViewController::hideProgress()
{
    // Calls are not counted: one hideProgress ends the busy state after any number of showProgress
    // calls.
    AppState::shared().setNetworkActivityIndicatorVisible(false);
    setUserInteractionEnabled(true);
    if (myIndicator)
        myIndicator->stopAnimating();
}

// Keys

namespace {
// Escape, Alt+Left and a keyboard's own back key. Not QKeySequence::Back: some platforms' bindings
// count Backspace among its keys, and Backspace must keep editing text.
bool isBackKey(const QKeyEvent* key)
{
    // The keypad flag is ignored. Example: Escape or keypad Escape counts, Shift+Escape does not;
    // Alt+Left counts; the Back key counts with any modifiers.
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        || (key->key() == Qt::Key_Left && modifiers == Qt::AltModifier) || key->key() == Qt::Key_Back;
}

bool isInsideAlert(const QWidget* widget)
{
    // Walks up the parent chain, so any widget nested inside an alert counts.
    for (; widget; widget = widget->parentWidget())
        if (qobject_cast<const AlertView*>(widget))
            return true;
    return false;
}

bool isKeyboardEvent(const QEvent* event)
{
    const QEvent::Type type = event->type();
    // ShortcutOverride is included so that busy blocking also stops shortcuts; InputMethod so that
    // composed text is held back too.
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride
        || type == QEvent::InputMethod;
}

bool isBackButtonPress(const QEvent* event)
{
    // The mouse's back button is handled like a back key.
    return event->type() == QEvent::MouseButtonPress
        && static_cast<const QMouseEvent*>(event)->button() == Qt::BackButton;
}
} // namespace

bool ViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A key reaches the window first and then its widget: only the widget's delivery counts.
    if ((!isKeyboardEvent(event) && !isBackButtonPress(event)) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Alerts stand above the busy layer, take the pointer there and answer their own keys.
    if (widget->window() != window() || isInsideAlert(widget))
        return false;
    // While busy, nothing else is tried; otherwise Enter repeats are checked before back keys.
    if (!isUserInteractionEnabled())
        return blockKeysWhileBusy(event);
    return dropHeldEnterRepeats(widget, event) || pressBackButton(event);
}

bool ViewController::blockKeysWhileBusy(QEvent* event)
{
    // An accepted shortcut override keeps every shortcut from firing, and the key itself goes
    // nowhere. The pointer is held off by the layer over the view.
    if (!isKeyboardEvent(event))
        return false;
    // Accepting matters for ShortcutOverride: it keeps shortcuts from firing; returning true stops
    // delivery of every kind.
    event->accept();
    return true;
}

bool ViewController::dropHeldEnterRepeats(const QWidget* widget, const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Only auto-repeats of a held Enter in a line edit are dropped, so holding the key submits
    // once; the first press passes.
    return enter && qobject_cast<const QLineEdit*>(widget) && HeldKeys::shared().isRepeat(event);
}

bool ViewController::pressBackButton(const QEvent* event) const
{
    // A mouse back press skips the key and repeat checks and goes straight to the button.
    if (!isBackButtonPress(event)) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!isBackKey(key))
            return false;
        // A held back key pops one screen: its repeats go nowhere.
        if (HeldKeys::shared().isRepeat(event))
            return true;
    }
    // No reachable button leaves the event to its widget, so for instance Escape still reaches
    // whatever has focus.
    if (QAbstractButton* back = reachableBackButton()) {
        back->click();
        return true;
    }
    return false;
}

// Network check

bool ViewController::checkNetStatus()
{
    // Any status other than 0 counts as online; on 0 an alert is shown and false is returned.
    if (Reachability::reachabilityForInternetConnection().currentReachabilityStatus() != 0)
        return true;
    auto* alert = new AlertView(QStringLiteral("网络错误"), QStringLiteral("当前设备的网络状态不正常"), nullptr,
        QStringLiteral("确定"));
    alert->show();
    return false;
}

// Login state

bool ViewController::isLogin()
{
    // False when no user info has been loaded.
    return _userInfo && _userInfo->isLogin;
}

void ViewController::loginOut()
{
    if (_userInfo)
        _userInfo->loginOut();
}

void ViewController::Notification(const QVariant& object)
{
    Q_UNUSED(object)
    if (!_userInfo)
        _userInfo = std::make_shared<UserInfo>();
    _userInfo->reloadFromUserDefaults();
}

// Location

void ViewController::didUpdateUserLocation(const std::any& userLocation, double latitude, double longitude)
{
    // An empty value is ignored; otherwise it is kept in lastLocation even when its coordinates
    // are not delivered.
    if (!userLocation.has_value())
        return;
    lastLocation = userLocation;
    // Example: (0, 120.1) is stored but not sent; the same non-zero pair twice in a row is sent
    // once.
    if (latitude == 0 || longitude == 0)
        return;
    if (latitude == _mylat && longitude == _mylng)
        return;
    _mylat = latitude;
    _mylng = longitude;
    // Only the top screen hears of the move; the reference capture is fine because delivery runs
    // synchronously.
    deliverToTop([&userLocation](BaseViewController* screen) { screen->onLocationChanged(userLocation); });
}

void ViewController::didUpdateUserLocation(const MapUserLocationPtr& userLocation)
{
    if (!userLocation)
        return;
    // The pointer is wrapped in std::any, which is what screens receive in onLocationChanged.
    didUpdateUserLocation(
        std::any(userLocation), userLocation->coordinate.latitude, userLocation->coordinate.longitude);
}

// Usage summary

void ViewController::startSummaryTrack()
{
    if (!_summaryTrackProvider)
        return;
    // The first request loads the network-state backend: at launch it waits for the first paint.
    KitWindow* shown = qobject_cast<KitWindow*>(window());
    // Without a KitWindow there is no first paint to wait for, so tracking starts at once.
    if (!shown) {
        _summaryTrackProvider->startTrackSummary();
        return;
    }
    summaryStartPending = true;
    // The pending flag lets stopSummaryTrack cancel a start still waiting for the paint; with
    // several starts queued, the first to run clears it and the rest do nothing.
    shown->afterFirstPaint(this, [this]() {
        if (!summaryStartPending)
            return;
        summaryStartPending = false;
        if (_summaryTrackProvider)
            _summaryTrackProvider->startTrackSummary();
    });
}

void ViewController::setSummaryBusUid(const QString& busUid)
{
    // The uid is stored and passed on before starting, so the first request already carries it.
    summaryBusUid = busUid;
    if (_summaryTrackProvider)
        _summaryTrackProvider->setBusUid(busUid);
    startSummaryTrack();
}

void ViewController::stopSummaryTrack()
{
    summaryStartPending = false;
    if (_summaryTrackProvider)
        _summaryTrackProvider->stopTrackSummary();
}

void ViewController::onSummaryTrackResult(const SummaryInfo& summary)
{
    deliverToAll([&summary](BaseViewController* screen) { screen->onSummaryReceive(summary); });
}

// New-bulletin check

QString ViewController::noticeTimeText(qint64 lastNoticeTime)
{
    // Example: 1700 gives "1700,1700"; the same time fills both halves.
    return QString::number(lastNoticeTime) + QLatin1Char(',') + QString::number(lastNoticeTime);
}

void ViewController::doCheckNotice()
{
    const qint64 t = UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("key_last_notice_time"));
    const QString timeStr = noticeTimeText(t);
    if (_userProvider)
        _userProvider->checkNotice(11, timeStr);
}

void ViewController::onNoticeResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    // A result that is not a bool counts as "no new bulletin".
    const bool* hasNew = std::any_cast<bool>(&result);
    onNoticeResult(task, responseCode, hasNew && *hasNew);
}

void ViewController::onNoticeResult(const NetRequestPtr& task, qint64 responseCode, bool hasNew)
{
    Q_UNUSED(task)
    if (responseCode != 0)
        return;
    deliverToAll([hasNew](BaseViewController* screen) { screen->onNoticeReceive(hasNew); });
}

// Feedback

void ViewController::submitSuggest(qint64 requestCode, const QString& suggest)
{
    if (_userProvider)
        _userProvider->submitSuggest(requestCode, MQuellor::getQuellor(), suggest);
}

void ViewController::onSuggestResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    Q_UNUSED(result)
    providerResponse(task, responseCode);
}

void ViewController::onGetSmsCodeResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    Q_UNUSED(result)
    providerResponse(task, responseCode);
}

void ViewController::providerResponse(const NetRequestPtr& task, qint64 responseCode)
{
    deliverToTop([&task, responseCode](BaseViewController* screen) {
        screen->onProviderResponse(task, responseCode, std::any());
    });
}

// Account requests

void ViewController::doActive()
{
    if (!_userProvider)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Example: a 375×667 screen at ratio 2 reports 750×1334; with no primary screen the ratio
    // defaults to 1.
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    _userProvider->doActive(10, MainScreen::width() * scale, MainScreen::height() * scale, MQuellor::getQuellor());
}

void ViewController::doLogin(qint64 requestCode, const std::shared_ptr<UserInfo>& info)
{
    if (_userProvider)
        _userProvider->doLogin(requestCode, info, MQuellor::getQuellor());
}

void ViewController::getSmsCode(qint64 requestCode, const QString& phoneNumber)
{
    if (_userProvider)
        _userProvider->getSmsCode(requestCode, MQuellor::getQuellor(), phoneNumber);
}

void ViewController::doRegister(qint64 requestCode, const std::shared_ptr<UserInfo>& info, const QString& smsCode)
{
    if (_userProvider)
        _userProvider->doRegister(requestCode, info, MQuellor::getQuellor(), smsCode);
}

void ViewController::onActiveResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    Q_UNUSED(task)
    const auto* info = std::any_cast<ActiveInfo>(&result);
    if (responseCode != 0 || !info)
        return;
    if (_userInfo)
        _userInfo->guid = info->guid;
    // The same guid goes to the live-bus provider for its later requests.
    if (_realbusTrackProvider)
        _realbusTrackProvider->setGuid(info->guid);
    // Wrapped once and shared by every screen's delivery.
    const std::any banners(info->banners);
    deliverToAll([&banners](BaseViewController* screen) { screen->onActiveReceive(banners); });
}

void ViewController::onLoginResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    Q_UNUSED(result)
    if (!task)
        return;
    if (responseCode == 0) {
        // The provider's task carries the user that was sent; when it is missing or of another
        // type, the stored user id becomes empty.
        const auto* user = std::any_cast<std::shared_ptr<UserInfo>>(&task->obj);
        const QString userId = user && *user ? (*user)->userId : QString();
        if (!_userInfo)
            _userInfo = std::make_shared<UserInfo>();
        _userInfo->isLogin = true;
        _userInfo->userId = userId;
        // The user id is written and synchronised at once, so fromUserDefaults in later
        // appearances sees it.
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(userId, QStringLiteral("key_current_user_name"));
        defaults.synchronize();
    }
    // The task no longer holds the user (and the password it carried).
    task->obj.reset();
    // Only the top screen hears the outcome, success or failure.
    providerResponse(task, responseCode);
}

// Store page

void ViewController::showAppStore()
{
    const QString itemId = AppConfig::text(QStringLiteral("keys/storeItemId"));
    // Below system version 6 the review URL opens directly; otherwise the product loads in-app
    // behind the busy indicator.
    if (MainScreen::systemVersion() < 6) {
        StorePage::openUrl(StorePage::reviewUrl(itemId));
        return;
    }
    showProgress();
    QPointer<ViewController> self(this);
    StorePage::loadProduct(itemId, [self](const QString& error) {
        // The guarded pointer stops the callback from touching a root destroyed while the load was
        // running.
        if (!self)
            return;
        self->hideProgress();
        if (!error.isEmpty())
            qWarning().noquote() << QStringLiteral("Error %1 with User Info %2.").arg(error, QStringLiteral("{}"));
    });
}

// Arrival alarm

void ViewController::setBusAlarmInfo(const std::shared_ptr<AlarmInfo>& alarmInfo)
{
    _alarmInfo = alarmInfo;
    // Passing null clears the stored alarm, so later live-bus results are ignored; tracking is
    // started only for a non-null alarm.
    if (!alarmInfo || !_realbusTrackProvider)
        return;
    _realbusTrackProvider->setBusUid(alarmInfo->busUid);
    _realbusTrackProvider->setStationUid(alarmInfo->stationUid);
    _realbusTrackProvider->startTrackBusline();
}

void ViewController::onRealBusTrackResult(const RealbusResult& result)
{
    // A result counts only if it matches both the alarm's bus and station, and has at least one
    // bus.
    if (!_alarmInfo || result.uid != _alarmInfo->busUid || result.sid != _alarmInfo->stationUid
        || result.buss.isEmpty())
        return;
    // Only the next bus counts, as the server ordered them.
    const BusInfo& first = result.buss.first();
    // The alarm fires only when the first bus's distance is 1500 or less.
    if (first.distance > 1500)
        return;
    // A copy, because doFinishAlarmTrack resets _alarmInfo straight after the alarm fires.
    const AlarmInfo alarm = *_alarmInfo;
    fireAlarm(alarm, first);
    // Finishing right after firing makes each alarm fire once.
    doFinishAlarmTrack(result.uid, result.sid);
}

QString ViewController::alarmAlertMessage(const AlarmInfo& alarm, const BusInfo& bus)
{
    return QStringLiteral("线路:%1\n站点:%2\n剩余距离:约%3\n剩余时间:约%4分钟")
        .arg(alarm.busName, alarm.stationName, Tools::formatKmStr(bus.distance), QString::number(bus.cost));
}

QString ViewController::alarmNotificationBody(const AlarmInfo& alarm, const BusInfo& bus)
{
    const qsizetype open = alarm.busName.indexOf(QLatin1Char('('));
    // Text from the first '(' on is dropped: "K5(North)" gives "K5"; a name with no '(' is used
    // whole.
    const QString lineName = open < 0 ? alarm.busName : alarm.busName.left(open);
    return QStringLiteral("%1-%2\n剩余距离:约%3, 剩余时间:约%4分钟")
        .arg(lineName, alarm.stationName, Tools::formatKmStr(bus.distance), QString::number(bus.cost));
}

void ViewController::fireAlarm(const AlarmInfo& alarm, const BusInfo& bus)
{
    // In the foreground the alarm is an in-window alert plus sound; otherwise a local
    // notification.
    if (AppState::shared().applicationState() == AppState::Active) {
        showAlarmAlert(alarmAlertMessage(alarm, bus));
        if (alarmSound)
            alarmSound->play();
        return;
    }
    LocalNotification notification;
    notification.repeatInterval = 16; // a day
    notification.fireDate = QDateTime::currentDateTime().addSecs(10);
    notification.timeZone = QTimeZone::systemTimeZone();
    notification.soundName = QStringLiteral("alarm.wav");
    notification.alertBody = alarmNotificationBody(alarm, bus);
    // Both texts are kept so onLocalNotificationNotShown can match the failure to this alarm and
    // show the same message.
    unshownAlarm = { notification.alertBody, alarmAlertMessage(alarm, bus) };
    // Presented now: the fire date does not delay it.
    LocalNotificationCenter::shared().presentLocalNotificationNow(notification);
}

void ViewController::showAlarmAlert(const QString& message)
{
    auto* alert = new AlertView(QStringLiteral("到站提醒"), message, this, QStringLiteral("关闭"));
    alert->show();
}

void ViewController::onLocalNotificationNotShown(const LocalNotification& notification)
{
    // An alarm the desktop could not show (no session bus, no notification service) must not pass
    // in silence: the window shows its alert and asks for the rider's attention. The notification
    // has played the alarm sound already.
    if (unshownAlarm.notificationBody.isEmpty() || notification.alertBody != unshownAlarm.notificationBody)
        return;
    // The exchange clears the stored alarm, so a second failure report for the same body shows
    // nothing.
    showAlarmAlert(std::exchange(unshownAlarm, {}).alertMessage);
    // Asks the desktop to draw the user's attention to the window.
    QApplication::alert(window());
}

void ViewController::doFinishAlarmTrack(const QString& busUid, const QString& stationUid)
{
    if (_realbusTrackProvider)
        _realbusTrackProvider->finishTrackBusline(busUid, stationUid);
    // Cleared before screens are told, so they see no alarm in progress.
    _alarmInfo.reset();
    deliverToAll([&](BaseViewController* screen) { screen->onFinishAlarmReceive(busUid, stationUid); });
}

void ViewController::willPresentAlertView(AlertView* alertView)
{
    // The alarm's four lines line up on the left.
    for (QLabel* label : alertView->labels())
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}
