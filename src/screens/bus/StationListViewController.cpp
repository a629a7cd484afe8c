/*
 * Shows the places handed over through setFilter as a one-section table. When the rider picks a
 * place, it is stored as a suggested favorite and a map-kit search starts. If the fixed end _mPoi
 * has a zero latitude or longitude, its name is searched in the configured city with request code
 * 0. Otherwise a transit search with code 1 runs between the two ends. onProviderResponse then
 * opens either TransitListViewController with the plan's ends, or a new StationListViewController
 * with the picked place as its fixed end and the roles flipped. _mPosition, set on selection, is
 * read again when the answer arrives.
 */
#include "screens/bus/StationListViewController.h"

#include "app/Configs.h"
#include "app/ViewController.h"
#include "config/AppConfig.h"
#include "platform/mapkit/MapPoiResult.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "screens/bus/TransitListViewController.h"
#include "search/SearcherInterface.h"
#include "store/FavoriteProvider.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QLabel>

namespace {

const QString cellIdentifier = QStringLiteral("CellIdentifier");
const QString busyText = QStringLiteral("正在搜索中...");
const QString failedText = QStringLiteral("没有搜索到相关信息！");
// Serves both as the table's row height and as the height of the rounded cell content, so the two
// stay equal.
constexpr double rowHeight = 50;
// Tags let a reused cell find its two labels again; they must differ from each other and from any
// other tag set on the cell content.
constexpr int titleTag = 1000;
constexpr int subtitleTag = 2000;

// Read on every search, so both the place search and the transit search use the same configured
// city.
QString cityName()
{
    return AppConfig::text(QStringLiteral("city/name"));
}

} // namespace

StationListViewController::StationListViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

StationListViewController::~StationListViewController() = default;

void StationListViewController::setFilter(const FilterObjPtr& filter, qint64 flag)
{
    Q_UNUSED(flag)
    if (!filter)
        return;
    // 0 makes the picked place the plan's start; every other value makes it the end (see planEnds
    // and getBackTitle).
    _stationType = int(filter->mAction);
    // The pointer form of any_cast yields null on a type mismatch, so a tag of another type leaves
    // _mPoi unchanged.
    if (const auto* poi = std::any_cast<MapPoiInfo>(&filter->mTag))
        _mPoi = *poi;
    // A missing, mistyped or null result leaves the list empty, and the table then shows no rows.
    if (const auto* result = std::any_cast<std::shared_ptr<MapPoiResult>>(&filter->mObjs); result && *result)
        _poiInfoList = (*result)->poiInfoList;
}

QString StationListViewController::getBackTitle()
{
    if (_stationType == 0)
        return QStringLiteral("选择起点");
    if (_stationType == 1)
        return QStringLiteral("选择终点");
    // Any type other than 0 or 1 falls back to the title configured for this screen's position.
    return Configs::getTitleByPos(getMyViewPosition());
}

void StationListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double W = getMyWidth();
    const double H = getMyHeight();
    // The screen's content already begins below the title bar, so the table fills it from the top.
    auto* container = new QWidget(this);
    container->setGeometry(0, 0, qRound(W), qRound(H));
    tableView = new TableView(container->rect(), container);
    tableView->setRowHeight(rowHeight);
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    tableView->reloadData();
    _favoriteProvider = std::make_unique<FavoriteProvider>();
}

int StationListViewController::numberOfSectionsInTableView(TableView*)
{
    // Only section 1 holds rows; sections 0 and 2 exist just to carry an empty header widget.
    return 3;
}

int StationListViewController::numberOfRowsInSection(TableView*, int section)
{
    return section == 1 ? int(_poiInfoList.size()) : 0;
}

double StationListViewController::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return rowHeight;
}

QWidget* StationListViewController::viewForHeaderInSection(TableView*, int section)
{
    // Section 1 gets no header, while sections 0 and 2 get a fresh empty widget on each call.
    return section == 1 ? nullptr : new QWidget;
}

QString StationListViewController::titleOf(const MapPoiInfo& poi)
{
    if (poi.epoitype == MapPoiInfo::BusStation)
        return QStringLiteral("%1(公交站)").arg(poi.name);
    if (poi.epoitype == MapPoiInfo::SubwayStation)
        return QStringLiteral("%1(地铁站)").arg(poi.name);
    return poi.name;
}

TableViewCell* StationListViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // The labels are built only when no reusable cell exists; a reused cell keeps them and only
    // gets new text below.
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell) {
        const double w = table->width();
        cell = new TableViewCell(cellIdentifier);
        QWidget* content = setUpRoundedCell(cell, w, rowHeight, Tools::colorWithHex(0xF1F1F1));
        newCellLabel(QRectF(15, 6, w - 30, 20), Fonts::fontWithName(QStringLiteral("Helvetica"), 16), 0x458B00,
            Qt::AlignLeft, titleTag, content);
        newCellLabel(QRectF(15, 28, w - 30, 15), Fonts::fontWithName(QStringLiteral("Helvetica"), 15), 0x999999,
            Qt::AlignLeft, subtitleTag, content);
    }
    // QList::value returns a default MapPoiInfo for an out-of-range row, so a stale index shows an
    // empty row instead of failing.
    const MapPoiInfo poi = _poiInfoList.value(indexPath.row);
    if (auto* title = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, titleTag)))
        title->setText(titleOf(poi));
    if (auto* subtitle = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, subtitleTag)))
        subtitle->setText(poi.address);
    return cell;
}

MapPoiInfo StationListViewController::candidate() const
{
    // An out-of-range _mPosition yields a default MapPoiInfo, again through QList::value.
    return _poiInfoList.value(_mPosition);
}

QList<MapPoiInfo> StationListViewController::planEnds() const
{
    // Example: with type 0 the pair is (candidate, _mPoi), so the pick is the start; with type 1
    // it is (_mPoi, candidate).
    return _stationType == 0 ? QList<MapPoiInfo> { candidate(), _mPoi } : QList<MapPoiInfo> { _mPoi, candidate() };
}

void StationListViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // 1.
    table->deselectRowAtIndexPath(indexPath, false);
    // Bad rows and a failed network check return before _mPosition or the favorites change.
    if (indexPath.row < 0 || indexPath.row >= _poiInfoList.size() || !checkNetStatus())
        return;
    // 2. and 3. The pick is kept as a planning place whatever the search then gives.
    _mPosition = indexPath.row;
    const MapPoiInfo picked = candidate();
    // A failed insert is only logged; the search still goes ahead.
    if (!_favoriteProvider->insertBDFavorite(picked, FavoriteProvider::Suggests))
        qWarning("the planning place was not stored");
    // The searcher is created on the first pick and reused for later picks on this screen.
    if (!_mBDSearcher)
        _mBDSearcher = createMKSearcher();
    showProgress(busyText);
    bool accepted = false;
    // A zero in either coordinate counts as no position; for example, latitude 0 with a real
    // longitude still triggers the name search.
    if (_mPoi.pt.latitude == 0 || _mPoi.pt.longitude == 0) {
        // 4. The other end has no position: its places first.
        accepted = _mBDSearcher->poiSearchInCity(0, cityName(), _mPoi.name);
    } else {
        // 5.
        const QList<MapPoiInfo> ends = planEnds();
        accepted = _mBDSearcher->transitSearch(1, cityName(), ends.at(0), ends.at(1));
    }
    // A false return means no response callback will come, so the busy state must be cleared here.
    if (!accepted)
        searchRefused();
}

void StationListViewController::searchRefused()
{
    // The map kit refused the search at once (an end named only with blanks): no answer will come.
    hideProgress();
    showDialog(failedText);
}

void StationListViewController::onProviderResponse(
    const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    hideProgress();
    // Response code 1 or a missing task ends in the failure dialog, whichever search was sent.
    if (responseCode == 1 || !task) {
        showDialog(failedText);
        return;
    }
    ViewController* root = getMyViewController();
    auto filter = std::make_shared<FilterObj>();
    filter->mFlag = 4;
    // Code 1 matches the transitSearch call; any other code is handled as the place search for
    // _mPoi's name.
    if (task->requestCode == 1) {
        const auto* transit = std::any_cast<std::shared_ptr<MapTransitRouteResult>>(&result);
        // An answer without plans would open an empty list: it reads as a failed search.
        if (!transit || !*transit || (*transit)->routes.isEmpty()) {
            showDialog(failedText);
            return;
        }
        filter->mTag = *transit;
        // Reads _mPosition again, so the ends match the row picked when the search was sent.
        filter->mObjs = planEnds();
        if (root)
            root->showPage(this, new TransitListViewController, filter);
        return;
    }
    // The picked place becomes the next screen's fixed end, because setFilter reads mTag into
    // _mPoi.
    filter->mTag = candidate();
    if (const auto* places = std::any_cast<std::shared_ptr<MapPoiResult>>(&result); places && *places)
        filter->mObjs = *places;
    // Flips the role: 0 becomes 1, and 1 becomes 0. Any other value also becomes 1.
    filter->mAction = _stationType != 1 ? 1 : 0;
    if (root)
        root->showPage(this, new StationListViewController, filter);
}
