/*
 * Shows the bus lines passing one station, each with its next bus, in a table that a poller keeps
 * current while the screen is visible. The opener's filter supplies the rows and the station. Each
 * time the screen appears, the tracker starts again, and each time it disappears, the tracker
 * stops. Picking a line starts a line search, and its answer opens the real-time bus screen. The
 * title-bar star adds this station to, or removes it from, the stored favourite stations.
 */
#include "screens/bus/BusListViewController.h"

#include "config/AppConfig.h"
#include "app/ViewController.h"
#include "controls/TSPopoverTextProgress.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/MainScreen.h"
#include "screens/bus/RealBusViewController.h"
#include "search/BDSearcher.h"
#include "store/PoiInfo.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

namespace {
const QString cellIdentifier = QStringLiteral("CellIdentifier");
// Page name passed to both beginLogPageView and endLogPageView, so the two calls must use this
// same string.
const QString pageName = QStringLiteral("途径公交列表");
const QString failedText = QStringLiteral("没有搜索到相关信息！");
const QString noneText = QStringLiteral("暂无");
constexpr double rowHeight = 50;
// Tags let a reused cell find the labels it built on first use, without keeping pointers to them.
constexpr int nameTag = 1000;
constexpr int numTag = 2000;
constexpr int distanceTag = 3000;
constexpr int costTag = 4000;

// A server text with the first occurrence of the first word found (of two) in red.
BusListViewController::RowText serverText(const QString& text, const QString& word, const QString& otherWord)
{
    // Text only, with redStart and redLength both 0, so nothing is red when neither word is found.
    BusListViewController::RowText result { text };
    // The order matters: the second word is looked for only when the first is absent, and only its
    // first occurrence is coloured.
    for (const QString& candidate : { word, otherWord }) {
        const qsizetype at = text.indexOf(candidate);
        if (at >= 0) {
            result.redStart = int(at);
            result.redLength = int(candidate.size());
            break;
        }
    }
    return result;
}

} // namespace

BusListViewController::RowText BusListViewController::numText(const BusInfo& bus)
{
    // A non-zero count wins over any server text. Next comes numStr if it is set (not null), and
    // otherwise the "none" text.
    if (bus.num != 0) {
        const QString text = QString::number(bus.num) + QStringLiteral("站后到达");
        // The red range is the number alone, because the fixed suffix is 4 characters. For num 3,
        // the text "3站后到达" has 5 characters, giving red 0..1, which is "3".
        return { text, 0, int(text.size()) - 4 };
    }
    if (!bus.numStr.isNull())
        return serverText(bus.numStr, QStringLiteral("已收车"), QStringLiteral("待发车"));
    return { noneText };
}

BusListViewController::RowText BusListViewController::distanceText(const BusInfo& bus)
{
    if (bus.distance != 0) {
        const QString text = QStringLiteral("距") + Tools::formatKmStr(bus.distance);
        // The number between "距" and its unit ("米", or "公里" above 1000 metres).
        const int unitLength = bus.distance <= 1000 ? 2 : 3;
        return { text, 1, int(text.size()) - unitLength };
    }
    if (!bus.distanceStr.isNull())
        return serverText(bus.distanceStr, QStringLiteral("停止运行"), QStringLiteral("?"));
    return { noneText };
}

BusListViewController::RowText BusListViewController::costText(const BusInfo& bus)
{
    if (bus.cost != 0) {
        const QString text = QStringLiteral("约%1分钟后到达").arg(bus.cost);
        // The red range skips "约" and drops the 5-character suffix. For cost 12, the text
        // "约12分钟后到达" has 8 characters, giving red 1..3, which is "12".
        return { text, 1, int(text.size()) - 6 };
    }
    if (!bus.costStr.isNull())
        return serverText(bus.costStr, QStringLiteral("明天再看"), QStringLiteral("?"));
    return { noneText };
}

QString BusListViewController::richText(const RowText& rowText)
{
    // Server texts are escaped: only the red range is markup.
    const int start = qBound(0, rowText.redStart, int(rowText.text.size()));
    // Out-of-range values are clamped, not rejected. On a 5-character text, redStart 10 becomes 5
    // with length 0, so the whole text is returned escaped with no span.
    const int length = qBound(0, rowText.redLength, int(rowText.text.size()) - start);
    if (length == 0)
        return rowText.text.toHtmlEscaped();
    return rowText.text.left(start).toHtmlEscaped() + QStringLiteral("<span style=\"color:#ff0000\">")
        + rowText.text.mid(start, length).toHtmlEscaped() + QStringLiteral("</span>")
        + rowText.text.mid(start + length).toHtmlEscaped();
}

BusListViewController::BusListViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

BusListViewController::~BusListViewController()
{
    // The tracker exists only once viewDidLoad has run. It is stopped and unhooked before the
    // unique_ptr destroys it, so no late callback reaches this half-destroyed object.
    if (buslistTracker) {
        buslistTracker->stopTrackBuslist();
        buslistTracker->setDelegate(nullptr);
    }
    // mPopText is a QPointer, so a popover already deleted elsewhere leaves it null here.
    delete mPopText;
}

void BusListViewController::setFilter(const FilterObjPtr& filter, qint64 flag)
{
    // The flag plays no part. Only the filter's contents are read.
    Q_UNUSED(flag)
    if (!filter)
        return;
    // The pointer form of any_cast returns null on a type mismatch, so a payload of another type
    // leaves the current rows untouched.
    if (const auto* rows = std::any_cast<QList<BusInfo>>(&filter->mTag))
        buslines = *rows;
    if (const auto* poi = std::any_cast<MapPoiInfo>(&filter->mObjs))
        stationPoi = *poi;
    else if (const auto* favorite = std::any_cast<PoiInfo>(&filter->mObjs))
        stationPoi = *favorite;
}

QWidget* BusListViewController::getRightBarView()
{
    // Built once and reused. Because favoriteBtn is a QPointer, a destroyed button is rebuilt on
    // the next call.
    if (favoriteBtn)
        return favoriteBtn;
    const KitImage normal = KitImage::named(QStringLiteral("btn_favorite_normal"));
    favoriteBtn = new KitButton(QRect(QPoint(0, 0), normal.size()));
    connect(favoriteBtn, &QAbstractButton::clicked, this, &BusListViewController::doFavorite);
    // This may run before viewDidLoad, while isInFavorite is still false. viewDidLoad repaints the
    // star once the store has been asked.
    showFavoriteState();
    return favoriteBtn;
}

void BusListViewController::showFavoriteState()
{
    if (favoriteBtn)
        favoriteBtn->setBackgroundImage(KitImage::named(
            isInFavorite ? QStringLiteral("btn_favorite_yes_normal") : QStringLiteral("btn_favorite_normal")));
}

void BusListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double W = getMyWidth();
    double H = getMyHeight();
    // On these screen and system conditions, the table loses the top offset from its height.
    if (MainScreen::height() != 568 && MainScreen::systemVersion() < 7)
        H -= getTopOffsetY();
    buslineTableView = new TableView(QRectF(0, 0, W, H).toRect(), this);
    buslineTableView->setRowHeight(rowHeight);
    buslineTableView->setDataSource(this);
    buslineTableView->setDelegate(this);

    buslistTracker = std::make_unique<BuslistTrackProvider>();
    buslistTracker->setDelegate(this);
    // The tracker polls for the station set by setFilter, so setFilter must come before
    // viewDidLoad.
    buslistTracker->setStationUid(stationPoi.uid);

    favoriteProvider = std::make_unique<FavoriteProvider>();
    isInFavorite = favoriteProvider->isInFavoriteByUid(stationPoi.uid, FavoriteProvider::Stations);
    showFavoriteState();
    // The first appearance starts the poller without the immediate busy refresh.
    canFreshNow = false;
    // The opener's rows show as they came.
    buslineTableView->reloadData();
}

void BusListViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(pageName);
}

void BusListViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // canFreshNow is set only by viewWillDisappear, so the immediate refresh happens on returns,
    // not on the first appearance.
    if (canFreshNow) {
        // Back from another screen: ask at once, under the busy indicator.
        showProgress(QStringLiteral("努力加载中..."));
        // This flag is set before the request, so a failure can tell that the busy indicator is
        // waiting on it.
        waitingFresh = true;
        buslistTracker->startTrackBuslist(true);
    } else {
        buslistTracker->startTrackBuslist(false);
    }
    canFreshNow = false;
}

void BusListViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(pageName);
    buslistTracker->stopTrackBuslist();
    // The next viewDidAppear counts as a return and refreshes at once.
    canFreshNow = true;
}

void BusListViewController::onBusListTrackResult(const QList<BusInfo>& lines)
{
    // Any result ends the busy state and replaces all rows, including rows supplied by the opener.
    hideProgress();
    waitingFresh = false;
    buslines = lines;
    buslineTableView->reloadData();
}

void BusListViewController::onBusListTrackFailed()
{
    // A failed immediate refresh must not leave the whole application untouchable; the rows stay
    // and the poller asks again later.
    if (!waitingFresh)
        return;
    waitingFresh = false;
    hideProgress();
}

int BusListViewController::numberOfSectionsInTableView(TableView*)
{
    // Only the middle section holds rows. The outer two show just the empty header widgets
    // returned below.
    return 3;
}

int BusListViewController::numberOfRowsInSection(TableView*, int section)
{
    return section == 1 ? int(buslines.size()) : 0;
}

double BusListViewController::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return rowHeight;
}

QWidget* BusListViewController::viewForHeaderInSection(TableView*, int section)
{
    return section == 1 ? nullptr : new QWidget;
}

TableViewCell* BusListViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell) {
        const double w = tableView->width();
        // Three equal columns share the width less 15 on each side. With w 320, c is 290 and each
        // column is about 96.7 wide, starting at 15, 111.7 and 208.3.
        const double c = w - 30;
        cell = new TableViewCell(cellIdentifier);
        // A tap shows no colour.
        QWidget* content = setUpRoundedCell(cell, w, rowHeight, Qt::transparent);
        const QFont small = Fonts::fontWithName(QStringLiteral("Helvetica"), 15);
        newCellLabel(QRectF(15, 7, c, 20), Fonts::fontWithName(QStringLiteral("Helvetica"), 16), 0x458B00,
            Qt::AlignLeft, nameTag, content);
        const Qt::Alignment alignments[] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight };
        const int tags[] = { numTag, distanceTag, costTag };
        for (int i = 0; i < 3; ++i) {
            QLabel* label
                = newCellLabel(QRectF(15 + i * c / 3, 29, c / 3, 15), small, 0x999999, alignments[i], tags[i], content);
            // The three status labels take rich text because richText wraps their red range in a
            // span.
            label->setTextFormat(Qt::RichText);
        }
    }
    // value() gives a default BusInfo for a row beyond the list, so a stale index shows an empty
    // row instead of failing.
    const BusInfo bus = buslines.value(indexPath.row);
    if (auto* name = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, nameTag)))
        name->setText(bus.name);
    if (auto* label = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, numTag)))
        label->setText(richText(numText(bus)));
    if (auto* label = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, distanceTag)))
        label->setText(richText(distanceText(bus)));
    if (auto* label = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, costTag)))
        label->setText(richText(costText(bus)));
    return cell;
}

void BusListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    // The row is remembered for onProviderResponse, which finds the line's rid by this index.
    mPosition = indexPath.row;
    const BusInfo bus = buslines.value(indexPath.row);
    // A line that has stopped for the day is recognised only by the server text, and only when
    // there is no station count.
    if (bus.num == 0 && bus.numStr.contains(QStringLiteral("已收车"))) {
        showPopText(QStringLiteral("该线路已收车，请明天再看。"));
        return;
    }
    if (!checkNetStatus())
        return;
    showProgress(QStringLiteral("正在搜索中..."));
    auto mapSearcher = createMKSearcher();
    // Held in a member, so the searcher lives at least until the next selection replaces it.
    lineSearcher = mapSearcher;
    if (!mapSearcher->busLineSearch(0, AppConfig::text(QStringLiteral("city/name")), bus.uid)) {
        // Refused at once: no answer will come to end the busy state.
        hideProgress();
        showDialog(failedText);
    }
}

void BusListViewController::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    Q_UNUSED(task)
    hideProgress();
    // Any non-zero code counts as failure. The dialog replaces the navigation.
    if (responseCode != 0) {
        showDialog(failedText);
        return;
    }
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = result;
    filter->mFlag = 16;
    // The real-time screen selects the station of this name.
    filter->mKey = stationPoi.name;
    // The index is checked again because a tracker result may have replaced the rows since the
    // tap.
    if (mPosition >= 0 && mPosition < buslines.size())
        filter->mObjs = buslines.at(mPosition).rid;
    if (ViewController* root = getMyViewController())
        root->showPage(this, new RealBusViewController, filter);
}

void BusListViewController::showPopText(const QString& text)
{
    const double W = getMyWidth();
    const QFontMetrics metrics(Fonts::systemFontOfSize(28));
    const int textHeight
        = metrics.boundingRect(QRect(0, 0, qRound(W - 8), 900), Qt::AlignCenter | Qt::TextWordWrap, text).height();
    const double y = (height() - textHeight + 24) / 2.0;
    const QRect frame = QRectF(0, y, W, textHeight + 24).toRect();
    // Shown after the current event has finished, as a queued call on the main loop.
    QTimer::singleShot(0, this, [this, frame, text] {
        auto* popText = new TSPopoverTextProgress(frame);
        setPopText(popText);
        popText->indicatorLabel()->setText(text);
        popText->show();
    });
}

void BusListViewController::setPopText(TSPopoverTextProgress* popText)
{
    // The previous popover is deleted later, not at once. Setting the same popover again keeps it.
    if (mPopText && mPopText != popText)
        mPopText->deleteLater();
    mPopText = popText;
}

void BusListViewController::doFavorite()
{
    if (isInFavorite) {
        // On a failed delete the star stays as it was. A dialog appears only when the store
        // reports the change unsaved, and otherwise the failure is silent.
        if (!favoriteProvider->deleteFavoriteByUid(stationPoi.uid, FavoriteProvider::Stations)) {
            if (favoriteProvider->lastChangeUnsaved())
                showDialog(QStringLiteral("取消收藏站点失败！"));
            return;
        }
        AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_BUSLIST_CLICK_DELETE_FAVORITE"));
        isInFavorite = false;
        showFavoriteState();
        showDialog(QStringLiteral("已取消收藏站点！"));
        return;
    }
    // The add event is logged before the attempt, while the delete event is logged only after
    // success.
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_BUSLIST_CLICK_FAVORITE"));
    if (!favoriteProvider->insertBDFavorite(stationPoi, FavoriteProvider::Stations)) {
        // Not saved (a full disk): the star stays as it was and the rider is told.
        if (favoriteProvider->lastChangeUnsaved())
            showDialog(QStringLiteral("收藏站点失败！"));
        return;
    }
    isInFavorite = true;
    showFavoriteState();
    showDialog(QStringLiteral("已成功收藏站点！"));
}
