#pragma once

#include "app/FilterObj.h"
#include "net/ProviderDelegate.h"
#include "platform/kit/KitViewController.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <any>
#include <memory>

class AlertViewDelegate;
class QFont;
class QLabel;
class TableViewCell;
class SearcherInterface;
class SummaryInfo;
class UserInfo;
class ViewController;

// The base of every screen: its screen id, the size of its content area below the title bar,
// its look, the hooks through which the root container opens, returns to and informs it, and the
// forwarders through which it asks the root container for dialogs, the busy indicator, the
// network check, the login state and the user's location.
//
// The title bar: a screen's widget is placed below the bar, getTopOffsetY() points down from the
// top of the window (64: a 20-point status strip and the 44-point bar; 0 when the screen hides the
// bar), so the screen's own coordinates start where its content starts, and getMyHeight() is the
// window height less that offset. See docs/screens-and-title-bar.md.
class BaseViewController : public KitViewController, public ProviderDelegate {
    Q_OBJECT
public:
    explicit BaseViewController(QWidget* parent = nullptr);
    ~BaseViewController() override;

    // Hooks a screen overrides.
    [[nodiscard]] virtual qint64 getMyViewPosition() const { return 0; }
    [[nodiscard]] virtual bool mustHiddenTitleBar() const { return false; }
    virtual QString getBackTitle() { return QString(); }
    int preferredStatusBarStyle() const override { return 1; }
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;
    virtual void onProviderTrackResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result);
    virtual void setFilter(const FilterObjPtr& filter, qint64 flag);
    // A view for the right side of the title bar (the screen keeps it), or nullptr.
    virtual QWidget* getRightBarView() { return nullptr; }
    virtual void onRestart(const FilterObjPtr& filter, qint64 flag);
    // The map kit's user-location object.
    virtual void onLocationChanged(const std::any& userLocation);
    virtual void onActiveReceive(const std::any& banners);
    virtual void onSummaryReceive(const SummaryInfo& summary);
    virtual void onNoticeReceive(bool hasNew);
    virtual void onFinishAlarmReceive(const QString& busUid, const QString& stationUid);

    // Set-up.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // The navigation bar's background image; a screen with a bar of its own overrides it, so that
    // only its image is read.
    virtual void setNavigationBarBG();
    void setViewAttribute();
    [[nodiscard]] double getTopOffsetY() const;
    double topLayoutOffset() const override { return getTopOffsetY(); }
    [[nodiscard]] double getMyWidth() const { return myWidth; }
    [[nodiscard]] double getMyHeight() const { return myHeight; }
    [[nodiscard]] ViewController* getMyViewController() const;
    void setFromFlag(qint64 flag) { _fromFlag = flag; }
    [[nodiscard]] qint64 getFromFlag() const { return _fromFlag; }
    // A half-point line (0xE0E0E0) at the foot of a table cell of that height and width; the
    // caller parents it.
    static QWidget* getCellSeparatorWithCellHeight(double height, double width);
    // Dresses a new list cell of that size in the lists' rounded look: the cell is clear, a radius-3
    // panel of selectedColor shows while the row is selected, the content holds a white radius-3 panel
    // and the separator at the foot. Returns the view the row's labels go into (over the panel).
    static QWidget* setUpRoundedCell(TableViewCell* cell, double width, double height, const QColor& selectedColor);
    // A plain-text label of a list row in that colour (0xRRGGBB), vertically centred, tagged for
    // TableViewCell::viewWithTag; a text that does not fit ends in "…".
    static QLabel* newCellLabel(const QRectF& frame, const QFont& font, quint32 color, Qt::Alignment alignment,
        int tag, QWidget* parent);
    // The home title's font size on a screen of that width: (width / 320 - 0.12) x 18.
    static double homeTitleFontSize(double screenWidth);

    // Forwarders to the root container (nothing happens, and NO / nil is answered, without one).
    void goBack();
    void showProgress(const QString& text);
    void hideProgress();
    void showDialog(const QString& text);
    void showDialog(const QString& text, bool isAlert, AlertViewDelegate* delegate);
    void showDialog(const QString& text, bool isAlert, AlertViewDelegate* delegate, const QString& okText,
        const QString& cancelText);
    bool isLogin();
    void loginOut();
    std::shared_ptr<UserInfo> getUserInfo();
    void doLogin(qint64 requestCode, const std::shared_ptr<UserInfo>& info);
    std::any getMyLocation();
    bool checkNetStatus();
    // A new map searcher answering this screen's onProviderResponse; it lives until its answers
    // have come, whether or not the caller keeps it.
    std::shared_ptr<SearcherInterface> createMKSearcher();

    QString phoneNum; // handed between the two password-recovery steps

protected:
    double myWidth = 0;
    double myHeight = 0;
    qint64 _fromFlag = 0;
};
