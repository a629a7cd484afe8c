/*
 * Builds the nearby-stations screen from a hidden station table and a centred status label. At
 * load, if the root's location carries a fix, it asks the searcher for stations around the rider,
 * passing 3 as the first argument. The nearby answer fills nearbyPois and swaps the label for the
 * table. Tapping a row stores its index in mPosition and asks for that station's buses, passing 2.
 * That answer goes into a filter, with the tapped station and flag 8, which opens the bus list
 * screen. The searcher keeps this screen as its delegate until the destructor clears it.
 */
#include "screens/bus/NearbyListViewController.h"

#include "app/ViewController.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/AppState.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/MainScreen.h"
#include "platform/mapkit/MapUserLocation.h"
#include "screens/bus/BusListViewController.h"
#include "screens/bus/SearchViewController.h"
#include "util/Fonts.h"

#include <QLabel>

namespace {
const QString cellIdentifier = QStringLiteral("CellIdentifier");
const QString pageName = QStringLiteral("到站查询");
// One height for the table's rows, heightForRowAtIndexPath and the cell's label layout, so the
// three always agree.
constexpr double rowHeight = 50;
// The three tags only need to differ from one another: cellForRowAtIndexPath uses them to find a
// reused cell's labels again.
constexpr int nameTag = 1000;
constexpr int linesTag = 2000;
constexpr int distanceTag = 3000;
} // namespace

NearbyListViewController::NearbyListViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

NearbyListViewController::~NearbyListViewController()
{
    // The searcher keeps no pointer to this screen once it is gone.
    if (searcher)
        searcher->setDelegate(nullptr);
}

QWidget* NearbyListViewController::getRightBarView()
{
    // Built once and then returned again; the QPointer turns null if the button is deleted, and a
    // new one is made on the next call.
    if (searchBtn)
        return searchBtn;
    const KitImage image = KitImage::named(QStringLiteral("rightBar_img_search_normal"));
    searchBtn = new KitButton(QRect(QPoint(0, 0), image.size()));
    searchBtn->setBackgroundImage(image);
    connect(searchBtn, &QAbstractButton::clicked, this, &NearbyListViewController::showSearch);
    return searchBtn;
}

void NearbyListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double W = getMyWidth();
    const double H = getMyHeight();
    double tableHeight = H;
    // On screens whose height is not 568 and whose system version is below 7, the table is
    // shortened by the top offset.
    if (MainScreen::height() != 568 && MainScreen::systemVersion() < 7)
        tableHeight -= getTopOffsetY();
    stationTableView = new TableView(QRectF(0, 0, W, tableHeight).toRect(), this);
    stationTableView->setRowHeight(rowHeight);
    stationTableView->setDataSource(this);
    stationTableView->setDelegate(this);
    // Hidden until a good nearby answer arrives; until then only the label shows.
    stationTableView->hide();

    loadingLabel = new QLabel(this);
    // A 20-high strip at (H - 20) / 2, e.g. H = 480 puts it at y = 230.
    loadingLabel->setGeometry(QRectF(0, (H - 20) / 2, W, 20).toRect());
    loadingLabel->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 14));
    loadingLabel->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    loadingLabel->setAlignment(Qt::AlignCenter);

    searcher = std::make_unique<SearcherProvider>();
    searcher->setDelegate(this);

    // Asked once: without a position now, the screen waits for the rider to open it again.
    const std::any location = getMyLocation();
    // The pointer form of any_cast gives null, not an exception, when the location is empty or of
    // another type.
    const auto* userLocation = std::any_cast<MapUserLocationPtr>(&location);
    if (userLocation && *userLocation && (*userLocation)->hasFix()) {
        loadingLabel->setText(QStringLiteral("努力加载中..."));
        AppState::shared().setNetworkActivityIndicatorVisible(true);
        const MapCoordinate& at = (*userLocation)->coordinate;
        // Longitude goes in as x and latitude as y.
        searcher->searchNearbyStation(3, QPointF(at.longitude, at.latitude), nearbyRange);
    } else {
        loadingLabel->setText(QStringLiteral("正在获取您的位置中..."));
    }
}

void NearbyListViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(pageName);
}

void NearbyListViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(pageName);
}

void NearbyListViewController::showSearch()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_NEARBY_CLICK_SEARCH"));
    if (ViewController* root = getMyViewController())
        root->showPage(this, new SearchViewController);
}

void NearbyListViewController::onNearbySearchResult(
    qint64 requestCode, qint64 responseCode, const QList<MapPoiInfo>& result)
{
    Q_UNUSED(requestCode)
    AppState::shared().setNetworkActivityIndicatorVisible(false);
    // Any non-zero code is reported as "no stations nearby"; the table stays hidden and the label
    // keeps the message.
    if (responseCode != 0) {
        loadingLabel->setText(QStringLiteral("您周边附近没有公交站点！"));
        return;
    }
    loadingLabel->hide();
    nearbyPois = result;
    stationTableView->show();
    stationTableView->reloadData();
}

void NearbyListViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (!checkNetStatus())
        return;
    // The bus answer carries no station, so the tapped row is kept to pair it with the station
    // afterwards.
    mPosition = indexPath.row;
    showProgress(QStringLiteral("正在搜索中..."));
    // value() gives a default MapPoiInfo, with its empty uid, for a row outside the list.
    searcher->searchStationBus(2, nearbyPois.value(indexPath.row).uid);
}

void NearbyListViewController::onStationBusSearchResult(
    qint64 requestCode, qint64 responseCode, const QList<BusInfo>& result)
{
    Q_UNUSED(requestCode)
    hideProgress();
    if (responseCode != 0) {
        showDialog(QStringLiteral("没有搜索到相关信息！"));
        return;
    }
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = result;
    // nearbyPois may have been replaced since the tap, so the index is checked before use; if it
    // is out of range, mObjs stays empty.
    if (mPosition >= 0 && mPosition < nearbyPois.size())
        filter->mObjs = nearbyPois.at(mPosition);
    // 8 is this screen's own position, the one getMyViewPosition answers.
    filter->mFlag = 8;
    if (ViewController* root = getMyViewController())
        root->showPage(this, new BusListViewController, filter);
}

int NearbyListViewController::numberOfSectionsInTableView(TableView*)
{
    // Only the middle section holds rows; sections 0 and 2 stay empty and only add their header
    // widgets.
    return 3;
}

int NearbyListViewController::numberOfRowsInSection(TableView*, int section)
{
    return section == 1 ? int(nearbyPois.size()) : 0;
}

double NearbyListViewController::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return rowHeight;
}

QWidget* NearbyListViewController::viewForHeaderInSection(TableView*, int section)
{
    // A new empty widget is made on each call for sections 0 and 2.
    return section == 1 ? nullptr : new QWidget;
}

TableViewCell* NearbyListViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    // A new cell and its three labels are built only when no cell is free for reuse.
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell) {
        const double w = tableView->width();
        cell = new TableViewCell(cellIdentifier);
        // A tap shows no colour.
        QWidget* content = setUpRoundedCell(cell, w, rowHeight, Qt::transparent);
        newCellLabel(QRectF(15, 6, w - 80, 20), Fonts::fontWithName(QStringLiteral("Helvetica"), 16), 0x458B00,
            Qt::AlignLeft, nameTag, content);
        newCellLabel(QRectF(15, 28, w - 80, 15), Fonts::fontWithName(QStringLiteral("Helvetica"), 15), 0x999999,
            Qt::AlignLeft, linesTag, content);
        newCellLabel(QRectF(w - 65, 0, 50, 50), Fonts::fontWithName(QStringLiteral("Helvetica"), 14), 0x999999,
            Qt::AlignRight, distanceTag, content);
    }
    const MapPoiInfo poi = nearbyPois.value(indexPath.row);
    // Reused and new cells alike get their texts here, looked up by tag.
    if (auto* name = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, nameTag)))
        name->setText(poi.name);
    if (auto* lines = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, linesTag)))
        lines->setText(poi.address.isEmpty() ? QStringLiteral("暂无") : poi.address);
    // Metres also above 1000.
    if (auto* distance = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, distanceTag)))
        distance->setText(QString::number(poi.epoitype) + QStringLiteral("米"));
    return cell;
}
