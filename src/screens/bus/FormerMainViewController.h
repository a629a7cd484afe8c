#pragma once

#include "app/BaseViewController.h"
#include "net/MainViewProviderDelegate.h"

#include <QList>

#include <memory>

class ImageView;
class KitButton;
class MainViewProvider;
class NetUIImageView;
class QLabel;
class SystemSound;

// Screen 273, "实时公交": the former home screen, a grid of five coloured tiles: route planning on
// the map, the nearby stations, the bulletins, the favourites and the line search. The bulletin tile
// carries a mark while the root container reports new bulletins; a shake opens the nearby stations.
// Every visit asks the root container for the new-bulletin check and starts the usage summary.
class FormerMainViewController : public BaseViewController, public MainViewProviderDelegate {
    Q_OBJECT
public:
    explicit FormerMainViewController(QWidget* parent = nullptr);
    ~FormerMainViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 273; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void addGrids();
    KitButton* createGridBtn(const QRectF& frame, quint32 color, const QString& icon, const QString& text, bool isMark);

    // Tile actions.
    void myGoto();
    void showNearby();
    void showBulletin();
    void showFavorite();
    void showSearch();
    // Offered, but nothing in the application calls these.
    void presentBusClick() { showNearby(); }
    void myGotoClick() { myGoto(); }

    // Root container broadcasts.
    void onNoticeReceive(bool hasNew) override;
    void onSummaryReceive(const SummaryInfo& summary) override;
    void onActiveReceive(const std::any& banners) override;

    // Shakes.
    [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
    void motionEnded(int subtype) override;

    // The banner above the grid: nothing in the application calls these, so the banner is never
    // made and the grid starts at the top.
    void addAdBanner();
    void requestBroadcast();
    void bussinessSummaryData(const QVariant& data) override;

    // The summary text of a summary for all lines: "共有%d用户使用Velto\n10分钟内我们处理了%d次请求".
    [[nodiscard]] static QString summaryText(const SummaryInfo& summary);

    // What the screen shows, for its tests.
    [[nodiscard]] QWidget* gridView() const { return grid; }
    // The tiles in the order they are built: map, nearby, bulletins, favourites, search.
    [[nodiscard]] const QList<KitButton*>& gridButtons() const { return tiles; }
    [[nodiscard]] ImageView* noticeMark() const { return newNoticeView; }
    [[nodiscard]] QLabel* getSummaryLabel() const { return summaryLabel.get(); }
    [[nodiscard]] NetUIImageView* getAdScroll() const { return adScroll; }
    // The shake sound of this screen, shared by every visit; nullptr without the sound file.
    [[nodiscard]] static SystemSound* shakeSound();

private:
    ImageView* newNoticeView = nullptr;
    // Filled by the summary broadcast but never placed on the screen.
    std::unique_ptr<QLabel> summaryLabel;
    NetUIImageView* adScroll = nullptr;
    std::unique_ptr<MainViewProvider> mainViewProvider;
    QWidget* grid = nullptr;
    QList<KitButton*> tiles;
};
