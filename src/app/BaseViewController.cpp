/*
 * Implements the shared screen base. viewDidLoad sizes the screen to the window less the title-bar
 * offset, stores that size in myWidth and myHeight, runs the base load, then calls
 * setViewAttribute, which picks the background and the home title from getMyViewPosition. The
 * provider and event hooks are empty defaults that a screen overrides. The forwarders reach the
 * root container through AppDelegate::shared()->viewController, so they do nothing, or answer
 * false, null or an empty value, while no main view exists, as during the guide. The static
 * helpers build list-cell pieces.
 */
#include "app/BaseViewController.h"

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "search/BDSearcher.h"
#include "platform/kit/EllipsisLabel.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitView.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/NavigationBar.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/NavigationItem.h"
#include "platform/kit/TableViewCell.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QLabel>

BaseViewController::BaseViewController(QWidget* parent)
    : KitViewController(parent)
{
}

BaseViewController::~BaseViewController() = default;

// The empty bodies make each hook optional, so a screen overrides only the ones it answers.
void BaseViewController::onProviderResponse(const NetRequestPtr&, qint64, const std::any&) { }
void BaseViewController::onProviderTrackResponse(const NetRequestPtr&, qint64, const std::any&) { }
void BaseViewController::setFilter(const FilterObjPtr&, qint64) { }
void BaseViewController::onRestart(const FilterObjPtr&, qint64) { }
void BaseViewController::onLocationChanged(const std::any&) { }
void BaseViewController::onActiveReceive(const std::any&) { }
void BaseViewController::onSummaryReceive(const SummaryInfo&) { }
void BaseViewController::onNoticeReceive(bool) { }
void BaseViewController::onFinishAlarmReceive(const QString&, const QString&) { }

double BaseViewController::getTopOffsetY() const
{
    // A screen that hides the bar places its content from the top of the window.
    if (mustHiddenTitleBar())
        return 0;
    // Example: on system version 7 or later the offset is 64 (the status strip plus the bar);
    // below 7 it is 44, the bar alone.
    return MainScreen::systemVersion() >= 7 ? 64 : 44;
}

void BaseViewController::viewDidLoad()
{
    // The content area is the screen less the title bar; the container places it below the bar.
    // Taken from the screen, not the view: the first screen is already placed under the bar when
    // it loads.
    const double t = getTopOffsetY();
    // Example: a 320 x 568 screen with the bar gives a 320 x 504 content area; qRound keeps
    // fractional screen sizes whole.
    resize(qRound(MainScreen::width()), qRound(MainScreen::height() - t));
    // These are read back after the resize and before the base load, so they hold the rounded
    // content size from then on.
    myWidth = width();
    myHeight = height();
    KitViewController::viewDidLoad();
    setViewAttribute();
}

void BaseViewController::viewWillAppear(bool animated)
{
    Q_UNUSED(animated)
    KitViewController::viewWillAppear(true);
    // This runs on every appearance, after the base, so returning to this screen puts its bar
    // image back.
    setNavigationBarBG();
}

void BaseViewController::setNavigationBarBG()
{
    if (NavigationController* nav = navigationController())
        nav->navigationBar()->setBackgroundImage(KitImage::named(QStringLiteral("titlebar_bg3.png")));
}

void BaseViewController::setViewAttribute()
{
    // A screen outside a navigation controller skips both bar steps.
    NavigationBar* bar = navigationController() ? navigationController()->navigationBar() : nullptr;
    if (bar)
        bar->setTintColor(Qt::black);
    const qint64 i = getMyViewPosition();
    auto setBackground = [this](const QBrush& brush) {
        QPalette palette = this->palette();
        palette.setBrush(QPalette::Window, brush);
        setPalette(palette);
        setAutoFillBackground(true);
    };
    // Screen ids 6, 18–24 and 32–35 get a white background.
    if (i == 6 || (i >= 18 && i <= 24) || (i >= 32 && i <= 35)) {
        setBackground(Qt::white);
    } else if (i == 2 || i == 4 || i == 5 || i == 7 || i == 8 || i == 9 || i == 16 || i == 17 || i == 25
        || i == 273) {
        // These ids take the root container's page colour; without a root container their
        // background is left as it is.
        if (ViewController* root = getMyViewController())
            setBackground(root->getPageBgColor());
    } else if (i == 1) {
        // Screen id 1 gets a centred white bold title in the title bar and a white background; any
        // other id keeps the default background.
        auto* title = new QLabel(QStringLiteral("Orvanta"));
        title->setObjectName(QStringLiteral("homeTitle"));
        title->resize(200, 44);
        title->setFont(Fonts::boldSystemFontOfSize(homeTitleFontSize(MainScreen::width())));
        Tools::setTextColor(title, Qt::white);
        title->setAlignment(Qt::AlignCenter);
        navigationItem()->setTitleView(title);
        setBackground(Qt::white);
    }
    if (bar)
        bar->setBarStyle(1);
}

double BaseViewController::homeTitleFontSize(double screenWidth)
{
    // Example: a 320-wide screen gives (1 - 0.12) x 18 = 15.84; a 375-wide screen gives (1.171875
    // - 0.12) x 18 ≈ 18.93.
    return (screenWidth / 320.0 - 0.12) * 18;
}

ViewController* BaseViewController::getMyViewController() const
{
    AppDelegate* app = AppDelegate::shared();
    // Being a QPointer, this is null before goIntoMainView sets it and again once the root
    // container is destroyed.
    return app ? app->viewController.data() : nullptr;
}

QWidget* BaseViewController::getCellSeparatorWithCellHeight(double height, double width)
{
    // Half a point is one pixel's line on this screen: the cell's last pixel row.
    auto* line = new QWidget;
    // Example: a height of 44.3 puts the 1-pixel line at y 44 (ceil 45 minus 1); a height of 44
    // puts it at y 43.
    line->setGeometry(0, qCeil(height) - 1, qRound(width), 1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    return line;
}

QWidget* BaseViewController::setUpRoundedCell(
    TableViewCell* cell, double width, double height, const QColor& selectedColor)
{
    // toRect rounds the size, and the cell, the selected background and both panels all share this
    // frame.
    const QRect frame = QRectF(0, 0, width, height).toRect();
    cell->resize(frame.size());
    cell->setBackgroundColor(Qt::transparent);
    auto* selected = new KitView(frame, Qt::transparent);
    // Parented to the selected view, so it shows and is destroyed with it.
    new KitView(frame, selectedColor, 3, selected);
    cell->setSelectedBackgroundView(selected);

    // This clear holder is returned, so labels added to it stack above the white panel, its first
    // child.
    auto* content = new KitView(frame, Qt::transparent, 0, cell->contentView());
    new KitView(frame, Qt::white, 3, content);
    QWidget* separator = getCellSeparatorWithCellHeight(height, width);
    // It is added to the content view after the holder, so it draws over the panel; show() is
    // needed because changing a widget's parent hides it.
    separator->setParent(cell->contentView());
    separator->show();
    return content;
}

QLabel* BaseViewController::newCellLabel(const QRectF& frame, const QFont& font, quint32 color,
    Qt::Alignment alignment, int tag, QWidget* parent)
{
    // A text wider than the row ends in "…", as the platform's labels end it.
    auto* label = new EllipsisLabel(parent);
    label->setGeometry(frame.toRect());
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    // Vertical centring is always added to the caller's horizontal alignment.
    label->setAlignment(alignment | Qt::AlignVCenter);
    Tools::setTextColor(label, Tools::colorWithHex(color));
    // The tag lets code find this label again through the cell.
    TableViewCell::setTag(label, tag);
    return label;
}

void BaseViewController::goBack()
{
    if (ViewController* root = getMyViewController())
        root->goBack();
}

void BaseViewController::showProgress(const QString& text)
{
    if (ViewController* root = getMyViewController())
        root->showProgress(text);
}

void BaseViewController::hideProgress()
{
    if (ViewController* root = getMyViewController())
        root->hideProgress();
}

void BaseViewController::showDialog(const QString& text)
{
    if (ViewController* root = getMyViewController())
        root->showDialog(text);
}

void BaseViewController::showDialog(const QString& text, bool isAlert, AlertViewDelegate* delegate)
{
    if (ViewController* root = getMyViewController())
        root->showDialog(text, isAlert, delegate);
}

void BaseViewController::showDialog(const QString& text, bool isAlert, AlertViewDelegate* delegate,
    const QString& okText, const QString& cancelText)
{
    if (ViewController* root = getMyViewController())
        root->showDialog(text, isAlert, delegate, okText, cancelText);
}

bool BaseViewController::isLogin()
{
    ViewController* root = getMyViewController();
    // Without a root container this answers false.
    return root && root->isLogin();
}

void BaseViewController::loginOut()
{
    if (ViewController* root = getMyViewController())
        root->loginOut();
}

std::shared_ptr<UserInfo> BaseViewController::getUserInfo()
{
    ViewController* root = getMyViewController();
    return root ? root->getUserInfo() : nullptr;
}

void BaseViewController::doLogin(qint64 requestCode, const std::shared_ptr<UserInfo>& info)
{
    if (ViewController* root = getMyViewController())
        root->doLogin(requestCode, info);
}

std::any BaseViewController::getMyLocation()
{
    ViewController* root = getMyViewController();
    // Without a root container this answers an empty std::any.
    return root ? root->getMyLocation() : std::any();
}

bool BaseViewController::checkNetStatus()
{
    ViewController* root = getMyViewController();
    return root && root->checkNetStatus();
}

std::shared_ptr<SearcherInterface> BaseViewController::createMKSearcher()
{
    auto searcher = std::make_shared<BDSearcher>();
    // The searcher's answers come back to this screen through its ProviderDelegate methods.
    searcher->setProviderDelegate(this);
    return searcher;
}
