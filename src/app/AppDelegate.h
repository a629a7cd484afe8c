#pragma once

#include "net/MainViewProviderDelegate.h"
#include "platform/wechat/WXApi.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class KitWindow;
class MainViewProvider;
class MapManager;
class ViewController;

// The application delegate: starts the outside components in a fixed order, builds the window,
// shows the guide pages or the main view, tells the business server that the application was
// opened, turns returning payment URLs into the "weixin_pay_result" notification, clears the
// stored login on termination unless automatic login is on, and clears the local notifications
// when the application comes back to the front.
class AppDelegate : public QObject, public WXApiDelegate, public MainViewProviderDelegate {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // The application's delegate (the one made last), or nullptr.
    static AppDelegate* shared();

    bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions);
    void goIntoGuideView();
    void goIntoMainView();

    // The three entries for an opened URL; they answer alike.
    bool openURL(const QUrl& url, const QVariantMap& options);
    bool handleOpenURL(const QUrl& url);
    bool openURL(const QUrl& url, const QString& sourceApplication, const QVariant& annotation);
    void onResp(const BaseResp& resp) override;

    void applicationWillResignActive() { }
    void applicationDidEnterBackground() { }
    void applicationWillEnterForeground();
    void applicationDidBecomeActive() { }
    void applicationWillTerminate();

    // The texts posted for the payment results; none for codes outside the tables.
    static std::optional<QString> alipayResultText(int resultStatus);
    static std::optional<QString> weChatPayResultText(int errCode);

    // The guide version: the "munber" of the resource "UpDate List" (null without it).
    static QString guideVersion();
    // Where "UpDate List" is read from (tests point it at a fixture).
    static QString updateListPath;

    // The launch record's parameters as JSON text: the device identifier, the version, the model.
    static QString launchRecordParams();
    // The reply to the launch record: ignored.
    void recordUnAssociatorInfoAndOpenFlow(const QVariant& data) override;

    KitWindow* window = nullptr;
    QPointer<ViewController> viewController;

private:
    bool handleURL(const QUrl& url);
    void sendLaunchRecord();
    std::unique_ptr<MapManager> _mapManager;
    std::unique_ptr<MainViewProvider> _mainViewProvider;
    std::unique_ptr<KitWindow> ownedWindow;
};
