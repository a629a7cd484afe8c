#pragma once

#include "app/BaseViewController.h"
#include "controls/EScrollerView.h"
#include "controls/MImageBrowser.h"
#include "net/MainViewProviderDelegate.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitButton.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <memory>

class ImageView;
class KitButton;
class MainViewProvider;
class QLabel;
class QTimer;
class SystemSound;

// Screen 1, the home: the first screen of the application and the bottom of the navigation stack
// for the life of the process. A menu of entries to every function (map planning, nearby stations,
// search, favourites, bulletins, the former home, the personal centre, the operator's web pages,
// sharing), with the advertisement carousel, the activity entry and its dot, the bulletin dot and a
// box in which the usage summary and the weather take turns every five seconds. At load it asks
// the business server for the weather, the carousel and the activity address, asks the root
// container for the new-bulletin check and the usage summary, and logs the saved rider in again.
//
// The views are laid out in code: a top area of topViewHeight (carousel, first row of entries,
// function row with labels, the ticker box) whose gaps share what the views leave, and four
// service tiles below it (docs/home.md).
class MainViewController : public BaseViewController,
                           public MainViewProviderDelegate,
                           public EScrollerViewDelegate,
                           public MImageBrowserDelegate,
                           public AlertViewDelegate {
    Q_OBJECT
public:
    explicit MainViewController(QWidget* parent = nullptr);
    ~MainViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 1; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void setNavigationBarBG() override;
    // Sizes the top area, its gaps and the service tiles from the screen's size.
    void updateViewConstraints();

    // Entries (each reports its analytics event first).
    void myGotoClick();
    void presentClick();
    void searchClick();
    void lineCollectionClick();
    void userButtonClick();
    void changeClick();
    void presentBusClick();
    void bulletinClick();
    void myPurseClick();
    void my4GClick();
    void saleClick();
    void onlineShopClick();
    void nearbyServiceClick();
    void shareClick();
    void myGoto();
    void showNearby();
    void showSearch();
    void showFavorite();
    void showMore();
    void showBulletin();

    void createKSTWebVCWithViewPosition(qint64 position, const QString& url);
    [[nodiscard]] static QString dictionaryTOjsonString(const QVariantMap& dictionary);

    // Shaking the phone (subtype 1) opens the nearby stations; the desktop's shake is Ctrl+Shift+S.
    [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
    void motionEnded(int subtype) override;

    // Data of the screen.
    void requestWeather();
    void requestBroadcast();
    void houquHuodongUrl();
    void onHuodongUrl(const QVariant& retData);
    void jinrudenglu();
    void createTopLineView();
    void createTimer();
    void dealTimer();
    void stopTimer();

    // Business answers.
    void weatherData(const QVariant& data) override;
    void bussinessSummaryData(const QVariant& data) override;
    void bussinessSummaryInfoImageLinkData(const QVariant& data) override;
    void automaticLogin(const QVariant& data) override;
    void loginTeuhuijingxuan(const QVariant& data) override;
    // Carousel taps.
    void EScrollerViewDidClicked(quint64 index) override;
    // Root container broadcasts.
    void onSummaryReceive(const SummaryInfo& summary) override;
    void onNoticeReceive(bool hasNew) override;
    void onActiveReceive(const std::any& banners) override;
    // The second carousel's questions; nothing asks them here.
    void startLoadImage() override { }
    void finishLoadImage() override { }
    bool checkNetState() override { return true; }

    // What the screen shows, for its tests.
    [[nodiscard]] EScrollerView* adBanner() const { return adBannerView; }
    [[nodiscard]] QWidget* tickerBox() const { return weatherView; }
    [[nodiscard]] QWidget* weatherStrip() const { return weather; }
    [[nodiscard]] QLabel* tickerSummaryLabel() const { return summaryLabel; }
    [[nodiscard]] QLabel* windLabel() const { return weatherDateLabel; }
    [[nodiscard]] QLabel* weatherTextLabel() const { return weatherLabel; }
    [[nodiscard]] QLabel* pmLabel() const { return pm25Label; }
    [[nodiscard]] ImageView* bulletinDot() const { return newNoticeView; }
    [[nodiscard]] ImageView* activityDot() const { return huodongNoticeView; }
    [[nodiscard]] KitButton* leftNaviButton() const { return leftNaviBtn; }
    // The entry of an action by its name ("my4GClick", "saleClick", ...), or nullptr.
    [[nodiscard]] KitButton* entryButton(const QString& action) const;
    [[nodiscard]] QVariantList carouselIds() const { return linkUrl; }
    [[nodiscard]] qint64 getLunboIndex() const { return lunboIndex; }
    [[nodiscard]] QString activityUrl() const { return ewHuodongUrl; }
    [[nodiscard]] int tickerFlag() const { return flag; }
    [[nodiscard]] QTimer* tickerTimer() const { return timer; }
    [[nodiscard]] double getTopViewHeight() const { return topViewHeight; }
    [[nodiscard]] double getActivityButtonWidth() const { return activityButtonWidth; }
    [[nodiscard]] double gapUnit() const { return gap; }
    [[nodiscard]] QSizeF serviceTileSize() const { return QSizeF(my4gWidth, my4gHeight); }
    [[nodiscard]] MainViewProvider* provider() const { return mainViewProvider.get(); }
    [[nodiscard]] static SystemSound* shakeSound();
    // The web page last asked for (position, address); the web page screen opens it.
    [[nodiscard]] std::pair<qint64, QString> lastWebPage() const { return lastWeb; }

private:
    void addAdBanner();
    void setSubviewsFont();
    void creat_newNoticeView();
    void creat_huodongNoticeView();
    void buildViews();
    void layoutViews();
    void runAfterFirstPaint(std::function<void()> work);
    void openLogin();
    [[nodiscard]] bool loggedInForBusiness() const;
    KitButton* addEntry(const QString& action, QWidget* parent, void (MainViewController::*handler)());

    std::unique_ptr<MainViewProvider> mainViewProvider;
    std::unique_ptr<MainViewProvider> weatherMainViewProvider;

    // Views ("outlets").
    QWidget* topView = nullptr;
    EScrollerView* adBannerView = nullptr;
    KitButton* activityButton = nullptr;
    KitButton* gonggaolan = nullptr;
    KitButton* presentBusButton = nullptr;
    KitButton* myPurseButton = nullptr;
    KitButton* searchLineButton = nullptr;
    QLabel* searchLineLabel = nullptr;
    QPointer<KitButton> leftNaviBtn;
    QWidget* weatherView = nullptr;
    QWidget* weather = nullptr;
    QLabel* weatherDateLabel = nullptr;
    QLabel* weatherLabel = nullptr;
    QLabel* pm25Label = nullptr;
    QWidget* firstLine = nullptr;
    QWidget* lineImage = nullptr;
    QList<KitButton*> functionButtons; // map, nearby, search, favourites, bulletins
    QList<QLabel*> functionLabels;
    QList<KitButton*> serviceTiles; // 4G+, special offers, online shop, nearby services
    QHash<QString, KitButton*> entries;

    // Sizes ("constraints").
    double topViewHeight = 337;
    double activityButtonWidth = 46;
    double gap = 0;
    double my4gHeight = 75;
    double my4gWidth = 147;

    ImageView* newNoticeView = nullptr;
    ImageView* huodongNoticeView = nullptr;
    QLabel* summaryLabel = nullptr;
    QTimer* timer = nullptr;
    int flag = 0;
    QVariantList linkUrl; // carousel item ids by page, as the server gave them
    qint64 lunboIndex = 0;
    QString ewHuodongUrl;
    std::pair<qint64, QString> lastWeb { 0, QString() };
};
