/*
 * Builds the current home screen: a top area with a carousel, a row of three wide entries, five
 * round function tiles with labels, and a ticker box that swaps a usage summary with a weather
 * strip every five seconds. Four service tiles sit under the top area, and the title bar holds
 * buttons for the personal centre and for sharing. viewDidLoad builds the widgets, runs the layout
 * pass twice and creates the main provider, then defers the server requests for weather, carousel,
 * bulletins, activity address and automatic login until after the first paint. Answers come back
 * through delegate callbacks named after their requests; these fill the ticker and carousel or
 * open web pages at fixed view positions. Every entry button is registered under its action name
 * in entries.
 */
#include "screens/bus/MainViewController.h"

#include "app/ViewController.h"
#include "config/AppConfig.h"
#include "controls/RoundedLabel.h"
#include "controls/Toast.h"
#include "data/SummaryInfo.h"
#include "data/UserInfo.h"
#include "net/GetUrlHelper.h"
#include "net/MainViewProvider.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/BarButtonItem.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitView.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/NavigationBar.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/NavigationItem.h"
#include "platform/kit/SystemSound.h"
#include "platform/kit/UserDefaults.h"
#include "platform/share/ShareSheet.h"
#include "screens/account/BulletinViewController.h"
#include "screens/account/KSTWebViewController.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/MoreViewController.h"
#include "screens/bus/FavoriteViewController.h"
#include "screens/bus/FormerMainViewController.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/NearbyListViewController.h"
#include "screens/bus/SearchViewController.h"
#include "store/FmdbHelper.h"
#include "store/MQuellor.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QCoreApplication>
#include <QTimer>

namespace {
// Used for both the begin and the end page-view log, so the two always match.
const QString pageName = QStringLiteral("首页");
// viewWillAppear treats the mere presence of this key as logged in, while the business actions
// need its value to be non-empty.
const QString userPhoneKey = QStringLiteral("userPhone");
// Holds the activity address the rider last opened; onHuodongUrl compares each new answer with it
// to decide whether to show the mark.
const QString huodongUrlKey = QStringLiteral("huodongUrl");
// The longest activity address kept: page addresses are far shorter.
constexpr qsizetype activityAddressMaxLength = 4096;
// Shown by the carousel when the server list has no entry with both a picture and an id.
const QString placeholderPicture = QStringLiteral("img_header1.jpg");
// One ticker swap every 5000 ms, and each swap animates for 500 ms, so one swap ends well before
// the next one starts.
constexpr int tickerMs = 5000;
constexpr int swapMs = 500;

QRect frame(double x, double y, double w, double h)
{
    // QRectF::toRect rounds every coordinate, so fractional layout values such as 119.5 land on
    // whole pixels.
    return QRectF(x, y, w, h).toRect();
}

// A value of the server as text: texts and numbers as they are, anything else empty.
QString textOf(const QVariant& value)
{
    // Example: a number 25 gives "25", while a bool, a map or an invalid value gives an empty
    // string, which the callers then treat as missing.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    default:
        return QString();
    }
}

QString esc(const QString& text)
{
    // Every server text goes through this before it is put into a rich-text label, so characters
    // such as < and & show as text and cannot form markup.
    return text.toHtmlEscaped();
}

// A fixed page address of the settings; one without a scheme lies on the business server.
QString pageAddress(const QString& key)
{
    const QString address = AppConfig::text(key);
    // A value without "://" is appended to the business base address; a value with a scheme is
    // used exactly as it is.
    return address.contains(QLatin1String("://")) ? address : AppConfig::businessBase() + address;
}

std::unique_ptr<SystemSound>& shakeSoundSlot()
{
    // This slot lives in this file's anonymous namespace, so it is separate from the former home
    // screen's slot, and the two screens each hold a sound of their own.
    static std::unique_ptr<SystemSound> sound;
    return sound;
}

void releaseShakeSound()
{
    shakeSoundSlot().reset();
}

bool isSmallPhone()
{
    // Two device models count as small; updateViewConstraints gives them fixed heights instead of
    // heights scaled from the screen.
    const QString model = Tools::deviceString();
    return model == QLatin1String("iPhone 4") || model == QLatin1String("iPhone 4S");
}

} // namespace

MainViewController::MainViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

MainViewController::~MainViewController()
{
    // The ticker stops first, so no swap starts while the screen is being torn down; clearing the
    // delegates leaves neither provider pointing at this screen.
    stopTimer();
    if (mainViewProvider)
        mainViewProvider->setDelegate(nullptr);
    if (weatherMainViewProvider)
        weatherMainViewProvider->setDelegate(nullptr);
}

void MainViewController::runAfterFirstPaint(std::function<void()> work)
{
    // Server requests load the network and crypto back ends: the first paint comes first.
    KitWindow* shown = qobject_cast<KitWindow*>(window());
    // window() gives the top-level widget, which is not a KitWindow while the screen is still
    // unattached; the application's key window stands in for it then.
    if (!shown)
        shown = KitWindow::keyWindow();
    if (shown)
        shown->afterFirstPaint(this, std::move(work));
    else
        work();
}

// Start-up

void MainViewController::viewDidLoad()
{
    // 1.
    BaseViewController::viewDidLoad();
    // 2.
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN"));
    // 3.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Tools::colorWithHex(0xF1EDE2));
    setPalette(palette);
    setAutoFillBackground(true);
    // The widgets must exist first: the layout pass that follows dereferences every one of them.
    buildViews();
    updateViewConstraints();
    // A change of the top area's height runs the pass again, as constraint passes do.
    updateViewConstraints();
    // 4.
    mainViewProvider = std::make_unique<MainViewProvider>();
    mainViewProvider->setDelegate(this);
    // 5.
    addAdBanner();
    // 6. and 7.
    runAfterFirstPaint([this]() {
        // The weather request uses a provider of its own, so its answer does not share the main
        // provider's request.
        requestWeather();
        requestBroadcast();
    });
    // 8. to 10.
    setSubviewsFont();
    // Needs summaryLabel from setSubviewsFont and weatherView's geometry from the layout pass; it
    // also starts the ticker timer.
    createTopLineView();
    // The mark's position comes from the bulletin tile's width, which only exists after
    // layoutViews has run.
    creat_newNoticeView();
    // 11. to 15.
    runAfterFirstPaint([this]() {
        if (ViewController* root = getMyViewController())
            root->doCheckNotice();
    });
    creat_huodongNoticeView();
    // The answer decides whether huodongNoticeView shows, so that view is made on the line before.
    runAfterFirstPaint([this]() { houquHuodongUrl(); });
    if (ViewController* root = getMyViewController())
        root->startSummaryTrack();
    // Also deferred, because the automatic login sends a server request through mainViewProvider.
    runAfterFirstPaint([this]() { jinrudenglu(); });
    // 16. The shake sound, once per process; it goes before the application object does.
    if (!shakeSoundSlot()) {
        shakeSoundSlot() = SystemSound::create(QStringLiteral("shake"), QStringLiteral("wav"));
        if (shakeSoundSlot())
            qAddPostRoutine(releaseShakeSound);
    }
    // 17.
    becomeFirstResponder();
}

SystemSound* MainViewController::shakeSound()
{
    return shakeSoundSlot().get();
}

KitButton* MainViewController::addEntry(const QString& action, QWidget* parent, void (MainViewController::*handler)())
{
    auto* button = new KitButton(parent);
    button->setObjectName(action);
    connect(button, &QAbstractButton::clicked, this, handler);
    entries.insert(action, button);
    return button;
}

KitButton* MainViewController::entryButton(const QString& action) const
{
    return entries.value(action);
}

void MainViewController::buildViews()
{
    // Scale against a 320-point-wide screen, used here for font sizes; positions are computed
    // later in layoutViews.
    const double s = Tools::getScalingContrast();
    topView = new QWidget(this);

    // Widgets here get no geometry; layoutViews places every one of them.
    adBannerView = new EScrollerView(topView);
    firstLine = new KitView(QRect(), Tools::colorWithHex(0xD6D0C0), 0, topView);

    // First row: the former home, the card purse and the activity entry.
    presentBusButton = addEntry(QStringLiteral("presentBusClick"), topView, &MainViewController::presentBusClick);
    presentBusButton->setTitle(QStringLiteral("实时公交"));
    myPurseButton = addEntry(QStringLiteral("myPurseClick"), topView, &MainViewController::myPurseClick);
    myPurseButton->setTitle(QStringLiteral("我的卡包"));
    // The two wide entries share a white title that fades to translucent white while pressed; only
    // their colours differ.
    for (auto [button, color] : { std::pair { presentBusButton, 0x458B00u }, std::pair { myPurseButton, 0xFEA555u } }) {
        button->setBackgroundColor(Tools::colorWithHex(color));
        button->setTitleColor(Qt::white);
        button->setTitleColor(QColor(255, 255, 255, 170), KitButton::Highlighted);
    }
    activityButton = addEntry(QStringLiteral("bulletinClick"), topView, &MainViewController::bulletinClick);
    activityButton->setTitle(QStringLiteral("活动"));
    activityButton->setBackgroundColor(Tools::colorWithHex(0xE8603C));
    activityButton->setTitleColor(Qt::white);
    activityButton->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 14 * s));

    lineImage = new KitView(QRect(), Tools::colorWithHex(0xD6D0C0), 0, topView);

    // Function row: round tiles with a sign, their names below.
    struct Function {
        const char* action;
        void (MainViewController::*handler)();
        const char* sign;
        const char* name;
        quint32 color;
    };
    // The table's order sets the indices in functionButtons and functionLabels: index 2 is the
    // line search and index 4 the bulletins, which the picks below rely on.
    const Function functions[] = {
        { "myGotoClick", &MainViewController::myGotoClick, "去", "我要去", 0xBB81BC },
        { "presentClick", &MainViewController::presentClick, "站", "到站查询", 0xFEA555 },
        { "searchClick", &MainViewController::searchClick, "搜", "线路搜索", 0x3DB3CD },
        { "lineCollectionClick", &MainViewController::lineCollectionClick, "藏", "线路收藏", 0xCF9EA2 },
        { "changeClick", &MainViewController::changeClick, "告", "公告栏", 0x95BE58 },
    };
    for (const Function& f : functions) {
        KitButton* button = addEntry(QString::fromLatin1(f.action), topView, f.handler);
        button->setTitle(QString::fromUtf8(f.sign));
        button->setTitleColor(Qt::white);
        button->setTitleColor(QColor(255, 255, 255, 170), KitButton::Highlighted);
        button->setBackgroundColor(Tools::colorWithHex(f.color));
        functionButtons.append(button);
        auto* label = new QLabel(QString::fromUtf8(f.name), topView);
        label->setAlignment(Qt::AlignCenter);
        Tools::setTextColor(label, Tools::colorWithHex(0x555555));
        label->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 12 * s));
        functionLabels.append(label);
    }
    // These picks go by position, so reordering the functions table changes which tiles they name.
    searchLineButton = functionButtons.at(2);
    searchLineLabel = functionLabels.at(2);
    // The bulletin tile carries the new-bulletin mark made in creat_newNoticeView.
    gonggaolan = functionButtons.at(4);

    // The ticker box and its weather strip.
    weatherView = new KitView(QRect(), Qt::transparent, 8, topView);
    weather = new KitView(QRect(), Tools::colorWithHex(0xDCDCDC), 8, weatherView);
    weatherDateLabel = new QLabel(weather);
    weatherLabel = new QLabel(weather);
    pm25Label = new QLabel(weather);
    for (QLabel* label : { weatherDateLabel, weatherLabel, pm25Label }) {
        // Rich text, because weatherData writes font-colour tags into these labels.
        label->setTextFormat(Qt::RichText);
        label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    }

    // Service tiles below the top area.
    struct Service {
        const char* action;
        void (MainViewController::*handler)();
        const char* title;
        quint32 color;
    };
    const Service services[] = {
        { "my4GClick", &MainViewController::my4GClick, "我的4G+", 0x3DB3CD },
        { "saleClick", &MainViewController::saleClick, "特惠精选", 0xE8603C },
        { "onlineShopClick", &MainViewController::onlineShopClick, "在线商城", 0x95BE58 },
        { "nearbyServiceClick", &MainViewController::nearbyServiceClick, "周边服务", 0xBB81BC },
    };
    for (const Service& service : services) {
        // Service tiles are children of the screen rather than topView, because they sit below the
        // top area.
        KitButton* tile = addEntry(QString::fromLatin1(service.action), this, service.handler);
        tile->setTitle(QString::fromUtf8(service.title));
        tile->setTitleColor(Qt::white);
        tile->setTitleColor(QColor(255, 255, 255, 170), KitButton::Highlighted);
        tile->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 16 * s));
        tile->setBackgroundColor(Tools::colorWithHex(service.color));
        serviceTiles.append(tile);
    }

    // Title bar: the personal centre on the left, sharing on the right.
    leftNaviBtn = new KitButton(QRect(0, 0, 30, 30));
    leftNaviBtn->setObjectName(QStringLiteral("userButtonClick"));
    connect(leftNaviBtn, &QAbstractButton::clicked, this, &MainViewController::userButtonClick);
    entries.insert(QStringLiteral("userButtonClick"), leftNaviBtn);
    navigationItem()->setLeftBarButtonItem(BarButtonItem::withCustomView(leftNaviBtn));
    auto* share = new KitButton(QRect(0, 0, 44, 30));
    share->setObjectName(QStringLiteral("shareClick"));
    share->setTitle(QStringLiteral("分享"));
    share->setTitleColor(Qt::white);
    share->setTitleColor(QColor(255, 255, 255, 170), KitButton::Highlighted);
    share->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 15));
    connect(share, &QAbstractButton::clicked, this, &MainViewController::shareClick);
    entries.insert(QStringLiteral("shareClick"), share);
    navigationItem()->setRightBarButtonItem(BarButtonItem::withCustomView(share));
}

void MainViewController::updateViewConstraints()
{
    // Sizes here come from the main screen, while layoutViews uses the screen's own width.
    const double W = MainScreen::width();
    const double H = MainScreen::height();
    const double s = W / 320;
    // The height from the previous pass; my4gHeight is computed from it, which is why viewDidLoad
    // runs the pass twice.
    const double T0 = topViewHeight;
    // 1.
    topViewHeight = isSmallPhone() ? 337 : (H - 64) / 504 * 337;
    const double T = topViewHeight;
    // 2.
    activityButtonWidth = (W * 0.05 - 16) * 1.1 + 46;
    // 3. The views' own heights follow the width.
    const double hA = 120 * s;
    const double hB = 40 * s;
    const double hS = 44 * s;
    const double hL = 16 * s;
    const double hW = 36 * s;
    // The gaps in layoutViews add up to 30 G (1 + 2 + 5 + 5 + 6 + 2.5 + 6.5 + 2), so the views
    // fill the top area exactly. Example: W 320 and T 337 leave 79 points, so G ≈ 2.63.
    gap = (T - hA - 1 - hB - 1 - hS - hL - hW) / 30;
    // 5.
    if (isSmallPhone()) {
        // Fixed tile sizes for the small models.
        my4gHeight = 75;
        my4gWidth = 147;
    } else {
        // Example for a screen 320×568: the first pass has T0 = 0 and gives (568 − 80) / 2 = 244;
        // the second has T0 = 337 and gives 75.5. Only the second pass fits the tiles under the
        // top area.
        my4gHeight = (H - 80 - T0) / 2;
        my4gWidth = (W - 26) / 2;
    }
    layoutViews();
}

void MainViewController::layoutViews()
{
    const double W = getMyWidth();
    const double s = W / 320;
    const double G = gap;
    const double hA = 120 * s;
    const double hB = 40 * s;
    const double hS = 44 * s;
    const double hL = 16 * s;
    const double hW = 36 * s;
    topView->setGeometry(frame(0, 0, W, topViewHeight));

    // 4. The gaps, top to bottom: G, 2G, 5G, 5G, 6G, 2.5G, 6.5G; 2G stay under the ticker box.
    double y = G;
    adBannerView->setGeometry(frame(0, y, W, hA));
    y += hA + 2 * G;
    firstLine->setGeometry(frame(10, y, W - 20, 1));
    y += 1 + 5 * G;
    const double aw = activityButtonWidth;
    // Example: W 320 and aw 46 give two entries 119 wide, at x 10 and 137, with the activity entry
    // at x 264, leaving 8-point gaps between them.
    const double rowButtonWidth = (W - 20 - aw - 16) / 2;
    presentBusButton->setGeometry(frame(10, y, rowButtonWidth, hB));
    myPurseButton->setGeometry(frame(10 + rowButtonWidth + 8, y, rowButtonWidth, hB));
    activityButton->setGeometry(frame(W - 10 - aw, y, aw, hB));
    y += hB + 5 * G;
    lineImage->setGeometry(frame(10, y, W - 20, 1));
    y += 1 + 6 * G;
    // Each tile is centred in a column of equal width; at W 320 each column is 64 wide, so a
    // 44-point tile starts 10 points into its column.
    const double column = W / functionButtons.size();
    for (int i = 0; i < functionButtons.size(); ++i)
        functionButtons.at(i)->setGeometry(frame(column * i + (column - hS) / 2, y, hS, hS));
    y += hS + 2.5 * G;
    for (int i = 0; i < functionLabels.size(); ++i)
        functionLabels.at(i)->setGeometry(frame(column * i, y, column, hL));
    y += hL + 6.5 * G;
    weatherView->setGeometry(frame(10, y, W - 20, hW));

    // Service tiles: two by two under the top area, 9 points from the sides and 8 apart.
    for (int i = 0; i < serviceTiles.size(); ++i) {
        // i % 2 picks the column and i / 2 the row. Example at W 320: tiles 147 wide sit at x 9
        // and 164, which leaves 9 points on the right as well.
        const double x = 9 + (i % 2) * (my4gWidth + 8);
        const double ty = topViewHeight + 4 + (i / 2) * (my4gHeight + 8);
        serviceTiles.at(i)->setGeometry(frame(x, ty, my4gWidth, my4gHeight));
    }
    for (KitButton* button : functionButtons) {
        // Function tiles get their sign font again on every pass, so the font follows the width
        // that pass used.
        QFont font = Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 20 * s);
        button->setTitleFont(font);
    }
}

void MainViewController::addAdBanner()
{
    // The carousel reports taps back through EScrollerViewDidClicked on this screen.
    adBannerView->setDelegate(this);
}

void MainViewController::setSubviewsFont()
{
    const double W = getMyWidth();
    // weather was built as a KitView in buildViews, which is what this cast relies on.
    auto* strip = static_cast<KitView*>(weather);
    strip->setBackgroundColor(Tools::colorWithHex(0xDCDCDC));
    strip->setCornerRadius(8);

    // The summary shares weatherView with the weather strip; createTopLineView then places the
    // summary in view and the strip above it.
    summaryLabel = new RoundedLabel(Tools::colorWithHex(0xDCDCDC), 8, weatherView);
    summaryLabel->setTextFormat(Qt::PlainText);
    Tools::setTextColor(summaryLabel, Tools::colorWithHex(0x333333));
    summaryLabel->setFont(Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), W * 12 / 320));
    summaryLabel->setWordWrap(true);
    summaryLabel->setAlignment(Qt::AlignCenter);

    // Example: a width of 320 gives (1 − 0.12) × 19 = 16.72 points.
    const QFont titleFont = Fonts::fontWithName(QStringLiteral("HelveticaNeue-Bold"), (W / 320 - 0.12) * 19);
    presentBusButton->setTitleFont(titleFont);
    myPurseButton->setTitleFont(titleFont);
    weatherDateLabel->setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue-Bold"), W * 12 / 320));
    static_cast<KitView*>(weatherView)->setCornerRadius(8);
}

void MainViewController::creat_newNoticeView()
{
    const KitImage dot = KitImage::named(QStringLiteral("icon_fu_info"));
    // The tile's width is read after the layout pass; a 44-wide tile gives an 11×11 box, with the
    // right edge 5 points in from the tile's edge.
    const double Gw = gonggaolan->width();
    newNoticeView = new ImageView(dot, gonggaolan);
    newNoticeView->setGeometry(frame(Gw - 5 - dot.size().width(), 5, Gw / 4, Gw / 4));
    newNoticeView->hide();
}

void MainViewController::creat_huodongNoticeView()
{
    const KitImage dot = KitImage::named(QStringLiteral("icon_fu_info"));
    const double Gw = gonggaolan->width();
    // The box's size comes from the bulletin tile's width, so both marks are the same size; this
    // one sits flush with the activity button's right edge.
    const double Aw = activityButton->width();
    huodongNoticeView = new ImageView(dot, activityButton);
    huodongNoticeView->setGeometry(frame(Aw - dot.size().width(), 5, Gw / 4, Gw / 4));
    huodongNoticeView->hide();
}

void MainViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (leftNaviBtn) {
        // The mere presence of the key counts as logged in, so a stored empty phone still shows
        // the logged-in image.
        const bool loggedIn = UserDefaults::standardUserDefaults().contains(userPhoneKey);
        leftNaviBtn->setBackgroundImage(
            KitImage::named(loggedIn ? QStringLiteral("btn_mine") : QStringLiteral("leftnavbtnno")));
    }
    AnalyticsClient::beginLogPageView(pageName);
}

void MainViewController::setNavigationBarBG()
{
    // Does nothing while the screen has no navigation controller.
    if (NavigationController* nav = navigationController())
        nav->navigationBar()->setBackgroundImage(KitImage::named(QStringLiteral("titlebar_bg.png")));
}

void MainViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(pageName);
}

// Navigation

void MainViewController::myGotoClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_MYGOTO"));
    myGoto();
}

void MainViewController::myGoto()
{
    if (ViewController* root = getMyViewController())
        root->showPage(this, new MapViewController);
}

void MainViewController::presentClick()
{
    showNearby();
}

void MainViewController::showNearby()
{
    // Logged both for a tile tap and for a shake, since motionEnded also comes here.
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYICS_MAIN_DAOZHAN"));
    if (ViewController* root = getMyViewController())
        root->showPage(this, new NearbyListViewController);
}

void MainViewController::searchClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_SEARCH"));
    showSearch();
}

void MainViewController::showSearch()
{
    if (ViewController* root = getMyViewController())
        root->showPage(this, new SearchViewController);
}

void MainViewController::lineCollectionClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_COLLECTION"));
    showFavorite();
}

void MainViewController::showFavorite()
{
    if (ViewController* root = getMyViewController())
        root->showPage(this, new FavoriteViewController);
}

void MainViewController::userButtonClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_USER"));
    showMore();
}

void MainViewController::showMore()
{
    if (ViewController* root = getMyViewController())
        root->showPage(this, new MoreViewController);
}

void MainViewController::changeClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_BULLETIN"));
    // Dereferenced without a check, so this relies on viewDidLoad having made the mark.
    newNoticeView->hide();
    if (ViewController* root = getMyViewController())
        root->showPage(this, new BulletinViewController);
}

void MainViewController::presentBusClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_FORMERMAINVIEW"));
    if (ViewController* root = getMyViewController())
        root->showPage(this, new FormerMainViewController);
}

void MainViewController::bulletinClick()
{
    showBulletin();
}

void MainViewController::showBulletin()
{
    // 4.
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_ACTIVITY"));
    // Storing the current address marks it as seen, so the next onHuodongUrl answer with the same
    // address shows no mark; an empty address leaves the stored one as it is.
    huodongNoticeView->hide();
    if (!ewHuodongUrl.isEmpty()) {
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(ewHuodongUrl, huodongUrlKey);
        defaults.synchronize();
    }
    // Opens the page even when the address is empty.
    createKSTWebVCWithViewPosition(36, ewHuodongUrl);
}

void MainViewController::myPurseClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_MYPURSE"));
    // This page and the two other fixed pages resolve their addresses through pageAddress from the
    // app settings.
    createKSTWebVCWithViewPosition(37, pageAddress(QStringLiteral("pages/purse")));
}

bool MainViewController::loggedInForBusiness() const
{
    // A missing key and an empty phone both count as logged out; callers then open the login
    // screen instead.
    const QString phone = UserDefaults::standardUserDefaults().stringForKey(userPhoneKey);
    return !phone.isEmpty();
}

void MainViewController::openLogin()
{
    if (ViewController* root = getMyViewController())
        root->showPage(this, new LoginViewController);
}

void MainViewController::my4GClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_MY4G"));
    if (!loggedInForBusiness()) {
        openLogin();
        return;
    }
    const QString phone = UserDefaults::standardUserDefaults().stringForKey(userPhoneKey);
    // The business base address with the invoice-printing path, carrying the stored phone as its
    // query value.
    const QString url
        = QStringLiteral("%1vltBusinessServer/project/foreground/invoicePrinting/introduction.do?assPhone=%2")
              .arg(AppConfig::businessBase(), phone);
    qInfo().noquote() << QStringLiteral("~~~~~~%1").arg(url);
    createKSTWebVCWithViewPosition(32, url);
}

void MainViewController::saleClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_SALE"));
    if (!loggedInForBusiness()) {
        openLogin();
        return;
    }
    QVariantMap params;
    params.insert(QStringLiteral("phone"), UserDefaults::standardUserDefaults().stringForKey(userPhoneKey));
    // The answer comes back in loginTeuhuijingxuan, which opens it as a web page.
    mainViewProvider->requestInformationWithInterParam(
        dictionaryTOjsonString(params), QStringLiteral("loginTeuhuijingxuan"));
}

void MainViewController::loginTeuhuijingxuan(const QVariant& data)
{
    // textOf turns an answer that is neither text nor a number into an empty address, and the page
    // opens anyway.
    createKSTWebVCWithViewPosition(33, textOf(data));
}

void MainViewController::onlineShopClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_ONLINESHOP"));
    createKSTWebVCWithViewPosition(34, pageAddress(QStringLiteral("pages/onlineShop")));
}

void MainViewController::nearbyServiceClick()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_NEARBYSERVICE"));
    createKSTWebVCWithViewPosition(35, pageAddress(QStringLiteral("pages/nearbyService")));
}

void MainViewController::createKSTWebVCWithViewPosition(qint64 position, const QString& url)
{
    // Records the last page and address, so the last request can be inspected afterwards.
    lastWeb = { position, url };
    auto* page = new KSTWebViewController;
    page->setViewPosition(position);
    page->setUrl(url);
    // Without a root container nothing takes the page, so it is deleted here.
    if (ViewController* root = getMyViewController())
        root->showPage(this, page);
    else
        delete page;
}

QString MainViewController::dictionaryTOjsonString(const QVariantMap& dictionary)
{
    const QJsonDocument document(QJsonObject::fromVariantMap(dictionary));
    // Every request's parameters are sent as indented JSON text built from the map.
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

void MainViewController::shareClick()
{
    ShareSheet::Presentation sheet;
    sheet.appKey = ShareSheet::shared().serviceKey();
    sheet.shareText
        = QStringLiteral("Velto是Velto研发团队应用GSM、A-GPS结合大数据实时分析与预测技术，推出的基于智能手机的"
                         "在线公交实时到站预报软件。");
    sheet.shareImage = KitImage::named(QStringLiteral("share_qrcode_120"));
    sheet.platforms = { ShareSheet::WechatSession, ShareSheet::WechatTimeline, ShareSheet::QQ, ShareSheet::Qzone,
        ShareSheet::Sms };
    const QString title = QStringLiteral("下载Velto，轻轻松松做车霸");
    // Each platform except SMS gets the same title.
    for (auto platform : { ShareSheet::WechatSession, ShareSheet::WechatTimeline, ShareSheet::QQ, ShareSheet::Qzone })
        sheet.titles.insert(platform, title);
    // What a platform's button did (the text copied for it) shows in a toast.
    sheet.finished = [over = QPointer<QWidget>(window())](ShareSheet::Platform, const QString& notice) {
        if (over && !notice.isEmpty())
            Toast::makeText(notice, 2000, over)->show();
    };
    ShareSheet::shared().setSupportedInterfaceOrientations(2);
    ShareSheet::shared().presentSnsIconSheetView(this, sheet);
}

// Shake

void MainViewController::motionEnded(int subtype)
{
    if (subtype != 1)
        return;
    if (SystemSound* sound = shakeSound())
        sound->play();
    showNearby();
}

// Weather

void MainViewController::requestWeather()
{
    // Each call replaces the previous weather provider, which the unique_ptr then destroys.
    weatherMainViewProvider = std::make_unique<MainViewProvider>();
    weatherMainViewProvider->setDelegate(this);
    weatherMainViewProvider->requestWeather();
}

void MainViewController::weatherData(const QVariant& data)
{
    // The labels keep their y and height from createTopLineView, and only x and width scale with W
    // / 320: at W 375 the PM2.5 label starts at 257.8.
    const double W = getMyWidth();
    const double s = W / 320;
    // 2.
    for (auto [label, x, width] : { std::tuple { weatherDateLabel, 10.0, 100.0 },
             std::tuple { weatherLabel, 100.0, 120.0 }, std::tuple { pm25Label, 220.0, 80.0 } })
        label->setGeometry(frame(x * s, label->y(), width * s, label->height()));

    QString wind;
    QString weatherText;
    QString pm;
    const QVariantMap retData = data.toMap();
    // Only a map answer is used; anything else, including no answer, shows fixed sample texts.
    if (data.isValid() && !data.isNull() && data.typeId() == QMetaType::QVariantMap) {
        // 3. Server texts are escaped before they go into the rich text.
        const QString direction = textOf(retData.value(QStringLiteral("fengXiang"))).section(QLatin1Char('('), 0, 0);
        wind = QStringLiteral("<font color=\"#0087D3\">%1(%2) ")
                   .arg(esc(textOf(retData.value(QStringLiteral("fengLi")))), esc(direction));
        weatherText
            = QStringLiteral("<font color=\"#003189\"> 天气 <font color=\"#0087D3\"> %1 <font color=\"#0087D3\"> "
                             "%2°<font color=\"#0087D3\">~<font color=\"#0087D3\">%3°")
                  .arg(esc(textOf(retData.value(QStringLiteral("weatherType")))),
                      esc(textOf(retData.value(QStringLiteral("lowTemp")))),
                      esc(textOf(retData.value(QStringLiteral("highTemp")))));
        pm = QStringLiteral("<font color=\"#003189\"> PM2.5 <font color=\"#0087D3\"> %1")
                 .arg(esc(textOf(retData.value(QStringLiteral("pm25")))));
    } else {
        // 4.
        wind = QStringLiteral("<font color=\"#0087D3\">%1 <font color=\"#003189\">")
                   .arg(QStringLiteral("西北风(3~4级)"));
        weatherText
            = QStringLiteral("<font color=\"#003189\"> 天气 <font color=\"#0087D3\"> %1 <font color=\"#0087D3\"> %2")
                  .arg(QStringLiteral("小到中雨"), QStringLiteral("-8°~15°"));
        pm = QStringLiteral("<font color=\"#003189\"> PM2.5 <font color=\"#0087D3\"> %1").arg(QStringLiteral("20"));
    }
    // 5.
    const QFont font = Fonts::fontWithName(QStringLiteral("HelveticaNeue-Bold"), W * 12 / 320);
    // All three labels get one font sized from the width, 12 points at W 320.
    for (auto [label, text] : { std::pair { weatherDateLabel, wind }, std::pair { weatherLabel, weatherText },
             std::pair { pm25Label, pm } }) {
        label->setFont(font);
        label->setText(text);
    }
}

// Carousel

void MainViewController::requestBroadcast()
{
    QVariantMap params;
    params.insert(QStringLiteral("moduleCode"), QStringLiteral("main_page"));
    params.insert(QStringLiteral("typeCode"), QStringLiteral("turn_broadcast"));
    mainViewProvider->requestInformationWithInterParam(
        dictionaryTOjsonString(params), QStringLiteral("getBusinessSummaryInfo"));
}

void MainViewController::bussinessSummaryData(const QVariant& data)
{
    QStringList pictures;
    QVariantList ids;
    // Entries that are not maps come out as empty maps, so they lack a picture and are skipped.
    const QVariantList items = data.toMap().value(QStringLiteral("summaryList")).toList();
    for (const QVariant& entry : items) {
        const QVariantMap item = entry.toMap();
        const QString picture = textOf(item.value(QStringLiteral("picPath")));
        const QVariant id = item.value(QStringLiteral("id"));
        // Both or neither, so the two lists stay aligned by page.
        if (picture.isEmpty() || !id.isValid() || id.isNull())
            continue;
        pictures.append(picture);
        ids.append(id);
    }
    // Replaced as a whole, so a tap's index matches the pages of the latest answer.
    linkUrl = ids;
    // With no usable entry, a single placeholder page is shown, and linkUrl is then empty.
    if (!pictures.isEmpty())
        adBannerView->loadImageArray(pictures, std::nullopt);
    else
        adBannerView->loadImageArray({ placeholderPicture }, std::nullopt);
}

void MainViewController::EScrollerViewDidClicked(quint64 index)
{
    // Kept even for an index out of range; the answer's analytics event reads it later, so a
    // second tap before that answer changes the number logged.
    lunboIndex = qint64(index);
    // Example: a tap on the placeholder page, index 0 with an empty linkUrl, sends no request.
    if (index >= quint64(linkUrl.size()))
        return;
    QVariantMap params;
    params.insert(QStringLiteral("id"), linkUrl.at(qsizetype(index)));
    mainViewProvider->requestInformationWithInterParam(
        dictionaryTOjsonString(params), QStringLiteral("getBusinessSummaryInfoImageLink"));
}

void MainViewController::bussinessSummaryInfoImageLinkData(const QVariant& data)
{
    const QString link = textOf(data.toMap().value(QStringLiteral("linkUrl")));
    if (link.isEmpty())
        return;
    // The answer's link is opened only when it is non-empty text.
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_LUNBO_PIC%1").arg(lunboIndex));
    createKSTWebVCWithViewPosition(49, link);
}

// Activity address

void MainViewController::houquHuodongUrl()
{
    QVariantMap params;
    params.insert(QStringLiteral("moduleCode"), QStringLiteral("activity"));
    params.insert(QStringLiteral("typeCode"), QStringLiteral("urlAddress"));
    // The guarded pointer lets the callback find out whether the screen is gone by the time an
    // answer arrives.
    QPointer<MainViewController> self(this);
    GetUrlHelper helper;
    helper.giveMeDict(params, QStringLiteral("getBusinessSummaryLinkUrl"), [self](const QVariant& retData) {
        // The block may run on a loader's queue: the screen is touched on the main thread only.
        if (!self)
            return;
        // Queued to the thread of self's object with self as the context, so onHuodongUrl runs
        // there; the second check covers a screen destroyed while the call was waiting in the
        // queue.
        QMetaObject::invokeMethod(self, [self, retData]() {
            if (self)
                self->onHuodongUrl(retData);
        }, Qt::QueuedConnection);
    });
}

void MainViewController::onHuodongUrl(const QVariant& retData)
{
    // 2.
    if (!retData.isValid() || retData.isNull())
        return;
    // Only the first entry's linkUrl is used.
    const QVariantList links = retData.toMap().value(QStringLiteral("linkUrl")).toList();
    QString address = links.isEmpty() ? QString() : textOf(links.first().toMap().value(QStringLiteral("linkUrl")));
    // The address is stored once the rider opens it: one far longer than any page address is
    // taken as none, so a hostile answer cannot fill the user defaults file.
    if (address.size() > activityAddressMaxLength) {
        qWarning("activity address of %lld characters ignored", static_cast<long long>(address.size()));
        address.clear();
    }
    const QString stored = UserDefaults::standardUserDefaults().stringForKey(huodongUrlKey);
    // With no address in the answer, the stored one becomes current and no mark is shown.
    if (address.isEmpty()) {
        ewHuodongUrl = stored;
        return;
    }
    // 3.
    ewHuodongUrl = address;
    // A null stored value means nothing was ever stored, so the first address always shows the
    // mark; after that, only an address different from the stored one shows it.
    if (stored.isNull() || address != stored)
        huodongNoticeView->show();
}

// Ticker

void MainViewController::createTopLineView()
{
    const double W = weatherView->width();
    const double H = weatherView->height();
    // The ticker starts with the summary in view and the weather strip parked one box-height
    // above, which matches flag 0.
    summaryLabel->setGeometry(frame(0, 0, W, H));
    weather->setGeometry(frame(0, -H, W, H));
    for (QLabel* label : { weatherDateLabel, weatherLabel, pm25Label })
        label->setGeometry(frame(label->x(), 0, label->width(), H));
    const double s = getMyWidth() / 320;
    // Label x positions and widths scale with the width from a 320-point base, and the heights
    // fill the box.
    weatherDateLabel->setGeometry(frame(10 * s, 0, 100 * s, H));
    weatherLabel->setGeometry(frame(100 * s, 0, 120 * s, H));
    pm25Label->setGeometry(frame(220 * s, 0, 80 * s, H));
    flag = 0;
    createTimer();
}

void MainViewController::createTimer()
{
    // The timer is a child of the screen, so it is deleted along with it.
    timer = new QTimer(this);
    timer->setInterval(tickerMs);
    connect(timer, &QTimer::timeout, this, &MainViewController::dealTimer);
    timer->start();
}

void MainViewController::dealTimer()
{
    const double W = weatherView->width();
    const double H = weatherView->height();
    // flag 0 means the summary is in view, so it leaves and the weather strip enters; flag 1 means
    // the reverse.
    QWidget* outgoing = flag == 0 ? static_cast<QWidget*>(summaryLabel) : weather;
    QWidget* incoming = flag == 0 ? weather : static_cast<QWidget*>(summaryLabel);
    const int nextFlag = flag == 0 ? 1 : 0;

    auto* out = new QPropertyAnimation(outgoing, "geometry", this);
    out->setDuration(swapMs);
    out->setStartValue(outgoing->geometry());
    out->setEndValue(frame(0, -H, W, H));
    // flag changes only once the slide out ends, and the outgoing view then drops below the box.
    // Example with H 36: it slides from 0 to −36, jumps to 36, and on the next tick rises from 36
    // to 0.
    connect(out, &QPropertyAnimation::finished, this, [this, outgoing, nextFlag, W, H]() {
        flag = nextFlag;
        outgoing->setGeometry(frame(0, H, W, H));
    });
    auto* in = new QPropertyAnimation(incoming, "geometry", this);
    in->setDuration(swapMs);
    in->setStartValue(incoming->geometry());
    in->setEndValue(frame(0, 0, W, H));
    // Both animations start together so the two views move in step, and each deletes itself once
    // it stops.
    out->start(QAbstractAnimation::DeleteWhenStopped);
    in->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainViewController::stopTimer()
{
    // Stops and forgets the timer; the timer object itself is deleted with the screen.
    if (timer && timer->isActive())
        timer->stop();
    timer = nullptr;
}

// Broadcasts

void MainViewController::onSummaryReceive(const SummaryInfo& summary)
{
    // Summaries flagged as bus-access are ignored, and so is any that arrives before
    // setSubviewsFont has made the label.
    if (summary.isBusAccess || !summaryLabel)
        return;
    summaryLabel->setText(QStringLiteral("当前用户数%1,10分钟内我们处理了%2次请求")
                              .arg(summary.activeNum)
                              .arg(summary.allAccessNum));
}

void MainViewController::onNoticeReceive(bool hasNew)
{
    // A false flag leaves the mark as it is.
    if (hasNew && newNoticeView)
        newNoticeView->show();
}

void MainViewController::onActiveReceive(const std::any& banners)
{
    // Activation banners would go to a second carousel that this screen does not build.
    Q_UNUSED(banners)
}

// Automatic login

void MainViewController::jinrudenglu()
{
    // 1.
    auto& defaults = UserDefaults::standardUserDefaults();
    // With no saved phone there is no automatic login.
    if (!defaults.contains(userPhoneKey))
        return;
    const QString phone = defaults.stringForKey(userPhoneKey);
    // 2. and 3. The rider who is logged in is the one logged in again; another saved account is not.
    FmdbHelper helper;
    const QList<QVariantMap> accounts = helper.chaxunzhanghao();
    std::optional<QVariantMap> chosen;
    // Among the saved accounts for this phone, the one with the largest numeric time wins: with
    // times "100" and "250", the second is picked. A time that does not parse counts as 0, and on
    // a tie the first account is kept.
    for (const QVariantMap& account : accounts) {
        if (account.value(QStringLiteral("phonenum")).toString() != phone)
            continue;
        if (!chosen
            || account.value(QStringLiteral("time")).toString().toLongLong()
                > chosen->value(QStringLiteral("time")).toString().toLongLong())
            chosen = account;
    }
    if (!chosen)
        return;
    // 4.
    const QString phonenum = chosen->value(QStringLiteral("phonenum")).toString();
    const QString password = chosen->value(QStringLiteral("password")).toString();
    QVariantMap params;
    params.insert(QStringLiteral("phone"), phonenum);
    params.insert(QStringLiteral("pwd"), password);
    params.insert(QStringLiteral("version"), QStringLiteral(VELTO_VERSION));
    params.insert(QStringLiteral("imei"), MQuellor::getQuellor());
    params.insert(QStringLiteral("model"), Tools::deviceString());
    // Carries the chosen credentials along with the request; the answer comes back in
    // automaticLogin.
    auto info = std::make_shared<UserInfo>();
    info->userId = phonenum;
    info->userPwd = password;
    mainViewProvider->requestInformationWithInterParam(
        dictionaryTOjsonString(params), info, QStringLiteral("automaticLogin"));
}

void MainViewController::automaticLogin(const QVariant& data)
{
    // 5.
    const QVariant result = data.toMap().value(QStringLiteral("result"));
    // Only a numeric, non-string result equal to 0 counts as a refusal. A string "0", a missing
    // result or any other value leaves the login state as it is.
    const bool refused = result.isValid() && result.canConvert<double>() && result.typeId() != QMetaType::QString
        && result.toDouble() == 0;
    if (!refused)
        return;
    auto& defaults = UserDefaults::standardUserDefaults();
    // Removing both keys logs the rider out: viewWillAppear and loggedInForBusiness then both
    // treat the rider as logged out.
    defaults.removeObjectForKey(QStringLiteral("key_current_user_name"));
    defaults.removeObjectForKey(userPhoneKey);
    defaults.synchronize();
    auto* alert = new AlertView(QStringLiteral("提示"), textOf(data.toMap().value(QStringLiteral("rltMsg"))), this,
        QStringLiteral("确定"));
    alert->show();
    // The login screen opens right after the alert with the server's message; the title button
    // switches to its logged-out image.
    openLogin();
    if (leftNaviBtn)
        leftNaviBtn->setBackgroundImage(KitImage::named(QStringLiteral("leftnavbtnno")));
}
