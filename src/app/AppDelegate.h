#pragma once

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
class ViewController;

// The application delegate: starts the outside components in a fixed order, builds the window,
// shows the guide pages or the main view, tells the business server that the application was
// opened, turns returning payment URLs into the "weixin_pay_result" notification, clears the
// stored login on termination unless automatic login is on, and clears the local notifications
// when the application comes back to the front.
class AppDelegate : public QObject, public WXApiDelegate {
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

    // Hook: starts the map kit with its access key; null until the map kit is wired in.
    static std::function<bool(const QString& accessKey)> mapKitStarter;

    KitWindow* window = nullptr;
    QPointer<ViewController> viewController;

private:
    bool handleURL(const QUrl& url);
    std::unique_ptr<KitWindow> ownedWindow;
};
