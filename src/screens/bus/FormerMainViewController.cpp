/*
 * Builds the former home screen: viewDidLoad colours the background, makes a summary label that is
 * never shown, and lays out five coloured tiles through addGrids and createGridBtn. It then asks
 * the root container for the bulletin check and the summary track, and loads a shake sound that
 * every instance shares. Each tile's click calls a member action that logs an analytics event and
 * asks the root container to push a new screen. Root broadcasts arrive through the delegate
 * methods: a new-bulletin flag shows the mark on the bulletin tile, and a summary for all lines
 * fills the label. A shake, received while the screen is first responder, plays the sound and
 * opens the nearby list.
 */
#include "screens/bus/FormerMainViewController.h"

#include "app/ViewController.h"
#include "controls/NetUIImageView.h"
#include "data/SummaryInfo.h"
#include "net/MainViewProvider.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/SystemSound.h"
#include "screens/bus/MapViewController.h"
#include "screens/account/BulletinViewController.h"
#include "screens/bus/FavoriteViewController.h"
#include "screens/bus/NearbyListViewController.h"
#include "screens/bus/SearchViewController.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPixmap>

namespace {
// Used for both beginLogPageView and endLogPageView, so each visit opens and closes a log under
// the same page name.
const QString pageName = QStringLiteral("实时公交");

// A function-local static, so the sound is made on first use and shared by every instance of this
// screen; viewDidLoad and shakeSound reach it only through here.
std::unique_ptr<SystemSound>& shakeSoundSlot()
{
    static std::unique_ptr<SystemSound> sound;
    return sound;
}

// The sound goes before the application object does, while the audio back end is still there.
void releaseShakeSound()
{
    // Runs once, from the post routine that viewDidLoad registers only after a sound was created.
    shakeSoundSlot().reset();
}

// The tile title and the mark's placement both use this font, so the width measured in
// createGridBtn matches the drawn text.
QFont titleFont()
{
    return Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 16);
}
} // namespace

FormerMainViewController::FormerMainViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

FormerMainViewController::~FormerMainViewController()
{
    // The provider exists only after requestBroadcast has run; clearing its delegate leaves it
    // with no pointer to a screen that is being destroyed.
    if (mainViewProvider)
        mainViewProvider->setDelegate(nullptr);
}

SystemSound* FormerMainViewController::shakeSound()
{
    return shakeSoundSlot().get();
}

void FormerMainViewController::viewDidLoad()
{
    // 1, 2. The base's layout, then the screen's colour.
    BaseViewController::viewDidLoad();
    // Without auto-fill the widget would not paint the palette's Window colour, and the background
    // would stay unfilled.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Tools::colorWithHex(0xF1EDE2));
    setPalette(palette);

    // 3. The summary label, filled by the summary broadcast but not placed on the screen.
    summaryLabel = std::make_unique<QLabel>();
    // The label has no parent, so summaryLabel alone owns it; it gets a geometry even though it is
    // never added to the screen.
    summaryLabel->setGeometry(QRectF(15, 110, getMyWidth() - 80, 35).toRect());
    summaryLabel->setFont(Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 14));
    summaryLabel->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    summaryLabel->setWordWrap(true);

    // 4. The tiles.
    addGrids();

    // 5. New bulletins and the usage summary.
    if (ViewController* root = getMyViewController()) {
        // Without a root container, for example while the screen stands alone, neither the
        // bulletin check nor the summary track starts.
        root->doCheckNotice();
        root->startSummaryTrack();
    }

    // 6. The shake sound (once per process) and the shakes themselves.
    if (!shakeSoundSlot()) {
        // Only the first load of any instance tries this; if creation fails the slot stays empty,
        // no post routine is registered, and shakeSound returns nullptr, so motionEnded plays
        // nothing.
        shakeSoundSlot() = SystemSound::create(QStringLiteral("shake"), QStringLiteral("wav"));
        if (shakeSoundSlot())
            qAddPostRoutine(releaseShakeSound);
    }
    // Shakes reach motionEnded only while the screen is first responder, which
    // canBecomeFirstResponder allows by returning true.
    becomeFirstResponder();
}

void FormerMainViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(pageName);
}

void FormerMainViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(pageName);
}

void FormerMainViewController::addGrids()
{
    const double w = getMyWidth();
    const double h = getMyHeight();

    // 1. The container starts under the banner (none is made, so at the top).
    const double top = adScroll ? adScroll->geometry().y() + adScroll->height() : 0;
    grid = new QWidget(this);
    grid->setGeometry(QRectF(0, top, w, h - top).toRect());
    const double hc = h - top;

    // 2. Two columns with 10-point margins and gaps: three tiles on the left, two on the right.
    const double cw = (w - 30) / 2;
    const double r2 = (hc - 30) / 2;
    const double r3 = (hc - 40) / 3;

    // 3, 4. The tiles, in the order they are built.
    struct Tile {
        QRectF frame;
        quint32 color;
        const char* icon;
        QString title;
        bool isMark;
        void (FormerMainViewController::*action)();
    };
    // The table's order is the order of tiles, which gridButtons exposes: map, nearby, bulletins,
    // favourites, search. Only the bulletin tile has isMark set, so only it gets the new-bulletin
    // mark.
    const Tile tileList[] = {
        { { cw + 20, r2 + 20, cw, r2 }, 0xBB81BC, "img_grid_1", QStringLiteral("我要去"), false,
            &FormerMainViewController::myGoto },
        { { cw + 20, 10, cw, r2 }, 0xFEA555, "img_grid_2", QStringLiteral("到站查询"), false,
            &FormerMainViewController::showNearby },
        { { 10, 2 * r3 + 30, cw, r3 }, 0x95BE58, "img_grid_3", QStringLiteral("公告栏"), true,
            &FormerMainViewController::showBulletin },
        { { 10, r3 + 20, cw, r3 }, 0xCF9EA2, "img_grid_4", QStringLiteral("线路收藏"), false,
            &FormerMainViewController::showFavorite },
        { { 10, 10, cw, r3 }, 0x3DB3CD, "ic_search_gai", QStringLiteral("线路搜索"), false,
            &FormerMainViewController::showSearch },
    };
    // tiles then holds only the buttons made by this call.
    tiles.clear();
    for (const Tile& tile : tileList) {
        KitButton* button
            = createGridBtn(tile.frame, tile.color, QString::fromLatin1(tile.icon), tile.title, tile.isMark);
        connect(button, &QAbstractButton::clicked, this, tile.action);
        // The button is built without a parent, so its frame becomes relative to grid only here;
        // reparenting hides a widget in Qt, which is why show follows.
        button->setParent(grid);
        button->show();
        tiles << button;
    }
}

KitButton* FormerMainViewController::createGridBtn(
    const QRectF& frame, quint32 color, const QString& icon, const QString& text, bool isMark)
{
    const double tw = frame.width();
    const double th = frame.height();

    // 1. A button filled with its colour.
    auto* button = new KitButton(frame.toRect());
    button->setBackgroundImage(KitImage(QPixmap::fromImage(Tools::imageWithColor(Tools::colorWithHex(color)))));

    // 2. The icon, centred at its own size.
    const KitImage iconImage = KitImage::named(icon);
    // The icon is centred at its natural size, e.g. a 60×60 icon on a 145×225 tile sits at (42.5,
    // 82.5).
    const QSizeF iconSize = iconImage.size();
    auto* iconView = new ImageView(iconImage, button);
    iconView->setGeometry(
        QRectF((tw - iconSize.width()) / 2, (th - iconSize.height()) / 2, iconSize.width(), iconSize.height())
            .toRect());

    // 3. The title in the top left corner.
    auto* title = new QLabel(text, button);
    title->setTextFormat(Qt::PlainText);
    title->setGeometry(QRectF(6, 6, tw - 12, 20).toRect());
    title->setFont(titleFont());
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Clicks on the title pass through to the button underneath, so the whole tile stays
    // clickable.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);

    // 4. The new-bulletin mark at the title's top right corner, hidden until bulletins are reported.
    if (isMark) {
        // The title is measured in a very wide rectangle so it never wraps. Example: a title 64
        // wide and a 12×12 mark put the mark at x 68, y 2, just past the text's end.
        const double tx = QFontMetricsF(titleFont()).boundingRect(QRectF(0, 0, 1e6, 20), 0, text).width();
        const KitImage markImage = KitImage::named(QStringLiteral("icon_fu_info"));
        const double mw = markImage.size().width();
        const double mh = markImage.size().height();
        // newNoticeView keeps the mark of the last isMark tile built, which in this table is only
        // the bulletin tile.
        newNoticeView = new ImageView(markImage, button);
        newNoticeView->setGeometry(QRectF(tx + 6 - 2, 6 - mh / 2 + 2, mw, mh).toRect());
        // Stays hidden until onNoticeReceive(true) shows it.
        newNoticeView->hide();
    }
    return button;
}

void FormerMainViewController::myGoto()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_MYGOTO"));
    if (ViewController* root = getMyViewController())
        root->showPage(this, new MapViewController);
}

void FormerMainViewController::showNearby()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_NEARBY"));
    if (ViewController* root = getMyViewController())
        root->showPage(this, new NearbyListViewController);
}

void FormerMainViewController::showBulletin()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_BULLETIN"));
    // Opening the bulletins clears the mark; only a later onNoticeReceive(true) brings it back.
    if (newNoticeView)
        newNoticeView->hide();
    if (ViewController* root = getMyViewController())
        root->showPage(this, new BulletinViewController);
}

void FormerMainViewController::showFavorite()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_COLLECTION"));
    if (ViewController* root = getMyViewController())
        root->showPage(this, new FavoriteViewController);
}

void FormerMainViewController::showSearch()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_FORMERMAIN_CLICK_SEARCH"));
    if (ViewController* root = getMyViewController())
        root->showPage(this, new SearchViewController);
}

void FormerMainViewController::onNoticeReceive(bool hasNew)
{
    // A false flag leaves the mark as it is; it does not hide it.
    if (hasNew && newNoticeView)
        newNoticeView->show();
}

QString FormerMainViewController::summaryText(const SummaryInfo& summary)
{
    // The chained arg calls fill %1 with activeNum and %2 with allAccessNum.
    return QStringLiteral("共有%1用户使用Velto\n10分钟内我们处理了%2次请求")
        .arg(summary.activeNum)
        .arg(summary.allAccessNum);
}

void FormerMainViewController::onSummaryReceive(const SummaryInfo& summary)
{
    // Summaries flagged as bus-access are ignored, and so is any summary that arrives before
    // viewDidLoad has made the label.
    if (summary.isBusAccess || !summaryLabel)
        return;
    summaryLabel->setText(summaryText(summary));
}

void FormerMainViewController::onActiveReceive(const std::any& banners)
{
    Q_UNUSED(banners)
}

void FormerMainViewController::motionEnded(int subtype)
{
    // Any motion other than a shake is ignored.
    if (subtype != EventSubtypeMotionShake)
        return;
    if (SystemSound* sound = shakeSound())
        sound->play();
    showNearby();
}

void FormerMainViewController::addAdBanner()
{
    // addGrids reads this banner's geometry, so the banner has to exist before addGrids runs for
    // the grid to start below it.
    adScroll = new NetUIImageView(QRectF(10, 0, getMyWidth() - 20, 150).toRect(), this);
    adScroll->setStyleSheet(QStringLiteral("background: transparent;"));
    adScroll->show();
}

void FormerMainViewController::requestBroadcast()
{
    // Each call makes a new provider, and the unique_ptr destroys the one before it.
    mainViewProvider = std::make_unique<MainViewProvider>();
    mainViewProvider->setDelegate(this);
    const QVariantMap params { { QStringLiteral("moduleCode"), QStringLiteral("main_page") },
        { QStringLiteral("typeCode"), QStringLiteral("turn_broadcast") } };
    mainViewProvider->requestInformationWithInterParam(
        MainViewProvider::dictionaryTOjsonString(params), QStringLiteral("getBusinessSummaryInfo"));
}

void FormerMainViewController::bussinessSummaryData(const QVariant& data)
{
    // With no banner, the answer is dropped.
    if (!adScroll)
        return;
    const QVariantList list = data.toMap().value(QStringLiteral("summaryList")).toList();
    // The placeholder goes up first; then only the first list entry's picPath is loaded, and the
    // other entries are ignored.
    const QPixmap placeholder = KitImage::named(QStringLiteral("img_header1.jpg")).toPixmap();
    if (!placeholder.isNull())
        adScroll->setPixmap(placeholder);
    if (!list.isEmpty())
        adScroll->setImageUrl(list.first().toMap().value(QStringLiteral("picPath")).toString());
}
