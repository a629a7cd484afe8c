#pragma once

#include "app/FilterObj.h"
#include "data/SummaryTrackProvider.h"
#include "data/UserProvider.h"
#include "data/RealbusTrackProvider.h"
#include "platform/kit/AlertView.h"
#include "net/NetRequestObj.h"
#include "platform/mapkit/MapLocationServiceDelegate.h"
#include "platform/kit/KitViewController.h"

#include <QBrush>
#include <QPointer>
#include <QSizeF>

#include <any>
#include <functional>
#include <memory>

class ActivityIndicatorView;
class AlarmInfo;
class LocalNotification;
class AlertViewDelegate;
class BaseViewController;
class KitButton;
class MapLocationService;
class QAbstractButton;
class SummaryInfo;
class SystemSound;
class UserInfo;

// The root container: holds the navigation controller in which every screen lives and is the one
// place that changes screens. It builds each screen's title bar, delivers the root's events to the
// screens (to every screen on the stack, bottom first, or to the top one) and offers the screens
// its services: dialogs, the busy indicator, the network check, the login state, the user's
// position, the usage summary, the new-bulletin check, feedback and the store page.
class ViewController : public KitViewController,
                       public MapLocationServiceDelegate,
                       public SummaryTrackDelegate,
                       public UserDelegate,
                       public RealbusTrackDelegate,
                       public AlertViewDelegate {
    Q_OBJECT
public:
    // initWithRootViewController: keeps the controller; the view work waits for viewDidLoad.
    explicit ViewController(KitViewController* rootViewController, QWidget* parent = nullptr);
    ~ViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Containment.
    void setMainViewController(KitViewController* controller);
    [[nodiscard]] KitViewController* mainViewController() const { return mainController; }
    [[nodiscard]] QList<KitViewController*> getControllers() const;
    [[nodiscard]] QBrush getPageBgColor() const { return _bgColor; }

    // Navigation.
    void showPage(BaseViewController* opener, BaseViewController* screen);
    void showPage(BaseViewController* opener, BaseViewController* screen, const FilterObjPtr& filter);
    void pushViewController(KitViewController* screen, bool animated);
    void pushViewController(KitViewController* screen, bool animated, unsigned animationType);
    void goBack();
    void back(QObject* sender);
    void showPrevious(BaseViewController* opener, qint64 pos, const FilterObjPtr& filter);
    void doPrevious(KitViewController* screen);
    [[nodiscard]] BaseViewController* getPageObjByPos(qint64 pos) const;
    void goBack(bool animated, unsigned animationType);
    void goHome(bool animated, unsigned animationType);

    // Title bar.
    void setTitleBarButton(BaseViewController* screen);
    // The title bar's back button when a click could reach it now (shown, and covered by no
    // alert, sheet or busy layer); nullptr on the home screen and wherever the bar shows none.
    [[nodiscard]] QAbstractButton* reachableBackButton() const;
    // The back title's size in the title-bar font, within a width of maxWidth and a height of 44.
    [[nodiscard]] static QSizeF measureBackTitle(const QString& title, double maxWidth);

    // Deliveries: to every screen on the stack, bottom first (the stack is read once, before the
    // first delivery), or to the top screen only.
    void deliverToAll(const std::function<void(BaseViewController*)>& send) const;
    void deliverToTop(const std::function<void(BaseViewController*)>& send) const;

    // Messages and alerts.
    void showDialog(const QString& text);
    void showDialog(const QString& text, bool isAlert, AlertViewDelegate* delegate);
    void showDialog(const QString& text, bool isAlert, AlertViewDelegate* delegate, const QString& okText,
        const QString& cancelText);

    // Busy indicator: calls are not counted; one hideProgress ends any number of showProgress.
    // While it shows, no input reaches the window but its alerts: no pointer event over the root
    // container and no key anywhere in the window (shortcuts and input methods included).
    void showProgress(const QString& text);
    void showProgress();
    void hideProgress();
    [[nodiscard]] ActivityIndicatorView* progressIndicator() const { return myIndicator; }

    bool checkNetStatus();

    // Login state.
    bool isLogin();
    void loginOut();
    std::shared_ptr<UserInfo> getUserInfo() { return _userInfo; }
    void Notification(const QVariant& object);

    // Location: the filter in front of the screens' onLocationChanged. A nil location, a latitude
    // or longitude of 0 (no fix yet), or the position already passed on, is not passed on.
    std::any getMyLocation() const { return lastLocation; }
    void didUpdateUserLocation(const std::any& userLocation, double latitude, double longitude);
    // The location service's update: its user-location object goes through the filter above.
    void didUpdateUserLocation(const MapUserLocationPtr& userLocation) override;
    [[nodiscard]] MapLocationService* locationService() const { return _locationService; }

    // Usage summary.
    void startSummaryTrack();
    void setSummaryBusUid(const QString& busUid);
    void stopSummaryTrack();
    void onSummaryTrackResult(const SummaryInfo& summary) override;
    [[nodiscard]] SummaryTrackProvider* summaryTrackProvider() const { return _summaryTrackProvider.get(); }

    // New-bulletin check.
    void doCheckNotice();
    // "%lld,%lld" with the stored time twice.
    [[nodiscard]] static QString noticeTimeText(qint64 lastNoticeTime);
    void onNoticeResult(const NetRequestPtr& task, qint64 responseCode, bool hasNew);
    void onNoticeResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;

    // Feedback.
    void submitSuggest(qint64 requestCode, const QString& suggest);
    // The account client's answers that concern a screen go to the top screen with no result.
    void providerResponse(const NetRequestPtr& task, qint64 responseCode);
    void onSuggestResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;
    void onGetSmsCodeResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;
    [[nodiscard]] UserProvider* userProvider() const { return _userProvider.get(); }

    // Account requests through the account and device client, with the device identifier added.
    // Nothing in the application sends them: the account screens use the business server.
    void doActive();
    void doLogin(qint64 requestCode, const std::shared_ptr<UserInfo>& info);
    void getSmsCode(qint64 requestCode, const QString& phoneNumber);
    void doRegister(qint64 requestCode, const std::shared_ptr<UserInfo>& info, const QString& smsCode);
    // Activation: with code 0 the guid goes to the user and the alarm's poller and the banners to
    // every screen.
    void onActiveResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;
    // Login (and registration): with code 0 the task's user is logged in; the task lets go of its
    // user and the answer goes to the top screen.
    void onLoginResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;

    // Store page.
    void showAppStore();

    // Arrival alarm: one alarm, watched by a poller of its own; it fires once when the first bus of
    // an answer for its line and station is within 1500 m, then every screen is told it is over.
    void setBusAlarmInfo(const std::shared_ptr<AlarmInfo>& alarmInfo);
    void onRealBusTrackResult(const RealbusResult& result) override;
    void doFinishAlarmTrack(const QString& busUid, const QString& stationUid);
    void willPresentAlertView(AlertView* alertView) override;
    [[nodiscard]] std::shared_ptr<AlarmInfo> getBusAlarmInfo() const { return _alarmInfo; }
    [[nodiscard]] RealbusTrackProvider* getAlarmTrackProvider() const { return _realbusTrackProvider.get(); }
    [[nodiscard]] SystemSound* getAlarmSound() const { return alarmSound.get(); }
    // The foreground alert's message and the notification's body for the bus that fired the alarm.
    [[nodiscard]] static QString alarmAlertMessage(const AlarmInfo& alarm, const BusInfo& bus);
    [[nodiscard]] static QString alarmNotificationBody(const AlarmInfo& alarm, const BusInfo& bus);

protected:
    // The desktop's keys and the busy indicator's key block (docs/input.md), for what goes to a
    // widget of this window outside its alerts: while busy only the block below applies, else the
    // held Enter and then the back keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Busy: every key, shortcut override and input-method event ends here.
    static bool blockKeysWhileBusy(QEvent* event);
    // The repeats of a held Enter in a text field go nowhere, so a form is sent once.
    static bool dropHeldEnterRepeats(const QWidget* widget, const QEvent* event);
    // Escape, Alt+Left, a keyboard's back key and the mouse's back button press the title bar's
    // back button where a click could reach it; a held key presses once.
    bool pressBackButton(const QEvent* event) const;

    QPointer<KitViewController> mainController;
    ActivityIndicatorView* myIndicator = nullptr;
    QBrush _bgColor;
    std::shared_ptr<UserInfo> _userInfo;
    double _mylat = 0;
    double _mylng = 0;
    std::any lastLocation;
    MapLocationService* _locationService = nullptr; // started when the view loads, never stopped
    QString summaryBusUid;
    // The arrival alarm's sound ("alarm.wav"), made when the view loads; null without the file.
    std::unique_ptr<SystemSound> alarmSound;
    // The account and device client and the usage-summary poller, made when the view loads.
    std::unique_ptr<UserProvider> _userProvider;
    std::unique_ptr<SummaryTrackProvider> _summaryTrackProvider;
    // A summary start asked for before the window's first paint, not yet made.
    bool summaryStartPending = false;
    // The arrival alarm: the watched bus and its poller.
    std::shared_ptr<AlarmInfo> _alarmInfo;
    std::unique_ptr<RealbusTrackProvider> _realbusTrackProvider;
    // The alarm last sent as a notification, until the desktop fails to show it: its body, and the
    // in-window alert's message to show instead.
    struct {
        QString notificationBody;
        QString alertMessage;
    } unshownAlarm;
    void fireAlarm(const AlarmInfo& alarm, const BusInfo& bus);
    void showAlarmAlert(const QString& message);
    void onLocalNotificationNotShown(const LocalNotification& notification);
};
