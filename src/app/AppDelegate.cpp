#include "app/AppDelegate.h"

#include "config/AppConfig.h"
#include "app/GuideViewController.h"
#include "data/UserInfo.h"
#include "app/ViewController.h"
#include "net/MainViewProvider.h"
#include "platform/alipay/AlipaySDK.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/AppState.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/LocalNotificationCenter.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/NotificationCenter.h"
#include "platform/kit/QtTranslations.h"
#include "platform/kit/URLOpener.h"
#include "platform/kit/UserDefaults.h"
#include "platform/mapkit/MapManager.h"
#include "platform/share/ShareSheet.h"
#include "screens/bus/MainViewController.h"
#include "store/MQuellor.h"
#include "util/Tools.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QString AppDelegate::updateListPath = QStringLiteral(":/UpDate List.json");

namespace {
QPointer<AppDelegate>& sharedSlot()
{
    static QPointer<AppDelegate> delegate;
    return delegate;
}

QString setting(const char* key)
{
    return AppConfig::text(QString::fromLatin1(key));
}
} // namespace

AppDelegate::AppDelegate()
{
    sharedSlot() = this;
    connect(&AppState::shared(), &AppState::willEnterForeground, this, &AppDelegate::applicationWillEnterForeground);
    // Returning URLs of the payment components and of `velto URL` come in here.
    URLOpener::shared().setHandler(this, [this](const QUrl& url) { return handleOpenURL(url); });
}

AppDelegate::~AppDelegate()
{
    // Lines held for a first paint that never came are not kept back from later writes.
    AnalyticsClient::releaseLines();
    if (_mainViewProvider)
        _mainViewProvider->setDelegate(nullptr);
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
}

AppDelegate* AppDelegate::shared()
{
    return sharedSlot();
}

QString AppDelegate::guideVersion()
{
    QFile file(updateListPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonObject list = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue munber = list.value(QStringLiteral("munber"));
    return munber.isString() ? munber.toString() : QString();
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap& launchOptions)
{
    Q_UNUSED(launchOptions)
    // 1. The map kit, started with its access key; a refusal is only logged.
    _mapManager = std::make_unique<MapManager>();
    if (!_mapManager->start(setting("keys/mapAccessKey")))
        qInfo("manager start failed!");

    // 2. The sharing sheet.
    ShareSheet& share = ShareSheet::shared();
    share.setAppKey(setting("keys/analyticsKey"));
    share.hiddenPlatforms({ QStringLiteral("QQ"), QStringLiteral("Qzone"), QStringLiteral("WechatSession"),
        QStringLiteral("WechatTimeline") });
    share.setWXAppId(setting("keys/weChatAppId"), setting("keys/weChatAppSecret"),
        setting("site/home") + QStringLiteral("/download"));
    share.setQQAppId(setting("keys/qqAppId"), setting("keys/qqAppKey"), setting("site/home"));

    // 3. WeChat registration.
    WXApi::registerApp(setting("keys/weChatAppId"));

    // 4. Usage analytics: report policy 1, no channel, the short version. Its lines are written
    // once the first view is on screen (6.).
    AnalyticsClient::holdLines();
    AnalyticsClient::configure(setting("keys/analyticsKey"), 1, QString());
    AnalyticsClient::setAppVersion(QStringLiteral(VELTO_VERSION));
    AnalyticsClient::start();

    // 5. Status bar style: the later value stands.
    AppState::shared().setStatusBarStyle(1);
    AppState::shared().setStatusBarStyle(2);

    // 6. The window.
    ownedWindow = std::make_unique<KitWindow>();
    window = ownedWindow.get();
    window->makeKeyAndVisible();
    window->afterFirstPaint(this, []() { AnalyticsClient::releaseLines(); });

    // 7. Guide or main.
    const QString munber = guideVersion();
    auto& defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QStringLiteral("notFirstLaunch"))) {
        // A missing "munber" never equals the stored version, so the guide comes every time.
        if (!munber.isNull() && defaults.stringForKey(QStringLiteral("Version")) == munber) {
            goIntoMainView();
            qInfo("程序不是第一次打开");
        } else {
            goIntoGuideView();
        }
    } else {
        defaults.setBool(true, QStringLiteral("notFirstLaunch"));
        defaults.synchronize();
        goIntoGuideView();
    }

    // 8. The launch record, whichever view came first; its reply is ignored. Sealing it starts
    // the cipher library, so it goes once the first view is on screen.
    _mainViewProvider = std::make_unique<MainViewProvider>();
    _mainViewProvider->setDelegate(this);
    window->afterFirstPaint(this, [this]() { sendLaunchRecord(); });
    // Qt's own texts (a text field's context menu) in Chinese, as all the others are. The first
    // screen shows none of them, so the catalogue is read once that screen is on screen.
    window->afterFirstPaint(this, []() { QtTranslations::installToolkit(); });
    return true;
}

void AppDelegate::sendLaunchRecord()
{
    _mainViewProvider->requestInformationWithInterParam(launchRecordParams(), std::make_shared<UserInfo>(),
        QStringLiteral("recordUnAssociatorInfoAndOpenFlow"));
}

void AppDelegate::goIntoGuideView()
{
    auto& defaults = UserDefaults::standardUserDefaults();
    // Stored before the guide is seen: leaving during the guide does not bring it back.
    defaults.setObject(guideVersion(), QStringLiteral("Version"));
    defaults.synchronize();
    if (window)
        window->setRootViewController(new GuideViewController);
}

void AppDelegate::goIntoMainView()
{
    if (viewController || !window)
        return;
    auto* home = new MainViewController;
    auto* nav = new NavigationController(home);
    auto* root = new ViewController(nav);
    viewController = root;
    window->setRootViewController(root);
    // Location permission is a system matter on the desktop: nothing is asked.
}

bool AppDelegate::handleURL(const QUrl& url)
{
    // Results come back under the application's own scheme (the WeChat application identifier,
    // which the Alipay order is handed as its scheme too), and the host names the service: "pay"
    // for WeChat Pay, "safepay" for Alipay. Each service takes a result only for its open payment.
    const QString scheme = setting("keys/weChatAppId");
    const bool ours = !scheme.isEmpty() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
    if (ours && url.host() == QStringLiteral("pay"))
        return WXApi::handleOpenURL(url, this);
    if (!ours || url.host() != QStringLiteral("safepay")) {
        qWarning("returning URL not taken: it is no payment result of this application");
        return true;
    }
    AlipaySDK::processOrderWithPaymentResult(url, [](const QVariantMap& resultDic) {
        qInfo().noquote() << QStringLiteral("result = %1")
                                 .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(resultDic))
                                         .toJson(QJsonDocument::Compact)));
        if (auto text = alipayResultText(resultDic.value(QStringLiteral("resultStatus")).toInt()))
            NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("weixin_pay_result"), *text);
    });
    return true;
}

bool AppDelegate::openURL(const QUrl& url, const QVariantMap& options)
{
    Q_UNUSED(options)
    return handleURL(url);
}

bool AppDelegate::handleOpenURL(const QUrl& url)
{
    return handleURL(url);
}

bool AppDelegate::openURL(const QUrl& url, const QString& sourceApplication, const QVariant& annotation)
{
    Q_UNUSED(sourceApplication)
    Q_UNUSED(annotation)
    return handleURL(url);
}

std::optional<QString> AppDelegate::alipayResultText(int resultStatus)
{
    switch (resultStatus) {
    case 9000:
        return QStringLiteral("支付成功");
    case 8000:
        return QStringLiteral("正在处理中");
    case 4000:
        return QStringLiteral("订单支付失败");
    case 6001:
        return QStringLiteral("用户中途取消");
    case 6002:
        return QStringLiteral("网络连接出错");
    default:
        return std::nullopt;
    }
}

std::optional<QString> AppDelegate::weChatPayResultText(int errCode)
{
    switch (errCode) {
    case 0:
        return QStringLiteral("支付成功");
    case -1:
        return QStringLiteral("失败");
    case -2:
        return QStringLiteral("用户点击取消并返回");
    case -3:
        return QStringLiteral("发送失败");
    case -4:
        return QStringLiteral("授权失败");
    case -5:
        return QStringLiteral("微信不支持");
    default:
        return std::nullopt;
    }
}

void AppDelegate::onResp(const BaseResp& resp)
{
    const auto* pay = dynamic_cast<const PayResp*>(&resp);
    if (!pay)
        return;
    switch (pay->errCode) {
    case 0:
        qInfo("支付成功");
        break;
    case -1:
        qInfo("支付结果: 失败!");
        break;
    case -3:
        qInfo("发送失败");
        break;
    case -4:
        qInfo("授权失败");
        break;
    case -5:
        qInfo("微信不支持");
        break;
    default:
        break;
    }
    if (auto text = weChatPayResultText(pay->errCode))
        NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("weixin_pay_result"), *text);
}

void AppDelegate::applicationWillEnterForeground()
{
    LocalNotificationCenter::shared().cancelAllLocalNotifications();
}

void AppDelegate::applicationWillTerminate()
{
    qInfo("app将要终止");
    auto& defaults = UserDefaults::standardUserDefaults();
    if (defaults.stringForKey(QStringLiteral("自动登录")) == QStringLiteral("选中"))
        return;
    defaults.removeObjectForKey(QStringLiteral("key_current_user_name"));
    defaults.removeObjectForKey(QStringLiteral("userPhone"));
    defaults.synchronize();
}

QString AppDelegate::launchRecordParams()
{
    QVariantMap params;
    params.insert(QStringLiteral("imei"), MQuellor::getQuellor());
    params.insert(QStringLiteral("version"), QStringLiteral(VELTO_VERSION));
    params.insert(QStringLiteral("model"), Tools::deviceString());
    return MainViewProvider::dictionaryTOjsonString(params);
}

void AppDelegate::recordUnAssociatorInfoAndOpenFlow(const QVariant& data)
{
    Q_UNUSED(data)
}
