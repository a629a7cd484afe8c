/*
 * Fills the plan list from the transit result and the two end places that setFilter takes from the
 * filter, queues a route-history entry, and shows one reusable row per plan. Each cell's subviews
 * are built once and found again by their tags, and its map button carries the index path of the
 * row it shows. titleRoute names a plan before its row is filled or the plan is handed to the
 * detail or the map screen, so the shared plan objects are rewritten the first time any of these
 * paths reaches them. durationText and minuteUnitAfter together word the duration in summaryHtml.
 */
#include "screens/bus/TransitListViewController.h"

#include "app/ViewController.h"
#include "controls/UIValueButton.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/KitView.h"
#include "platform/kit/MainScreen.h"
#include "platform/mapkit/MapTransitRouteResult.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/TransitDetailViewController.h"
#include "store/FavoriteProvider.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

namespace {

// Every row uses this one cell kind, so any dequeued cell already has the labels and map button
// built below.
const QString cellIdentifier = QStringLiteral("CellIdentifier");
constexpr double rowHeight = 50;
// Tags under which the cell's subviews are looked up again each time a cell is filled.
constexpr int titleTag = 1000;
constexpr int subtitleTag = 2000;
constexpr int mapButtonTag = 3000;

QRect frameOf(double x, double y, double width, double height)
{
    return QRectF(x, y, width, height).toRect();
}

} // namespace

TransitListViewController::TransitListViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

void TransitListViewController::setFilter(const FilterObjPtr& filter, qint64 flag)
{
    Q_UNUSED(flag)
    if (!filter)
        return;
    // A pointer any_cast yields null on a different type, so a filter without a transit result or
    // without two places keeps the values already held.
    if (const auto* result = std::any_cast<std::shared_ptr<MapTransitRouteResult>>(&filter->mTag))
        _transitResult = *result;
    if (const auto* ends = std::any_cast<QList<MapPoiInfo>>(&filter->mObjs); ends && ends->size() >= 2) {
        _startPoi = ends->at(0);
        _endPoi = ends->at(1);
    }
    // The route history keeps searches between two known places only.
    if (_startPoi.uid.isEmpty() || _endPoi.uid.isEmpty())
        return;
    // One record holds both places: name "A@B", uid "uidA@uidB", and the address holds the four
    // coordinates joined by "@", start before end and latitude before longitude.
    PoiInfo history;
    history.name = QStringLiteral("%1@%2").arg(_startPoi.name, _endPoi.name);
    history.uid = QStringLiteral("%1@%2").arg(_startPoi.uid, _endPoi.uid);
    history.address = QString::asprintf("%f@%f@%f@%f", _startPoi.pt.latitude, _startPoi.pt.longitude,
        _endPoi.pt.latitude, _endPoi.pt.longitude);
    // Storing synchronizes the user defaults to disk, which takes longer than painting the list: it
    // runs on the next turn of the event loop, after the list has been shown, and also when the
    // screen is closed before then.
    QTimer::singleShot(0, QCoreApplication::instance(), [history] { storeHistory(history); });
}

void TransitListViewController::storeHistory(const PoiInfo& entry)
{
    // A failed insertion only logs a warning; the list screen carries on unaffected.
    FavoriteProvider favorites;
    if (!favorites.insertFavorite(entry, FavoriteProvider::Historys))
        qWarning("the route history was not stored");
}

QString TransitListViewController::getBackTitle()
{
    return QStringLiteral("%1→%2").arg(_startPoi.name, _endPoi.name);
}

void TransitListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double W = getMyWidth();
    double H = getMyHeight();
    mapBtnNormalImg = KitImage::named(QStringLiteral("btn_map_normal")).stretchableImage(7, 15);
    mapBtnPressedImg = KitImage::named(QStringLiteral("btn_map_pressed")).stretchableImage(7, 15);
    if (MainScreen::height() != 568 && MainScreen::systemVersion() < 7)
        H -= getTopOffsetY();
    tableView = new TableView(frameOf(0, 0, W, H), this);
    tableView->setRowHeight(rowHeight);
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    tableView->reloadData();
}

std::shared_ptr<MapTransitRouteLine> TransitListViewController::routeAt(int row) const
{
    // Any row may be passed, including one from an index path a button still holds; out-of-range
    // rows and a missing result give null, and callers then do nothing.
    if (!_transitResult || row < 0 || row >= _transitResult->routes.size())
        return nullptr;
    return _transitResult->routes.at(row);
}

int TransitListViewController::numberOfSectionsInTableView(TableView*)
{
    // Plans appear only in section 1; sections 0 and 2 have no rows and get an empty widget as
    // their header.
    return 3;
}

int TransitListViewController::numberOfRowsInSection(TableView*, int section)
{
    return section == 1 && _transitResult ? int(_transitResult->routes.size()) : 0;
}

double TransitListViewController::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return rowHeight;
}

QWidget* TransitListViewController::viewForHeaderInSection(TableView*, int section)
{
    return section == 1 ? nullptr : new QWidget;
}

TableViewCell* TransitListViewController::cellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(cellIdentifier);
    // Built only when no cell can be reused, laid out from the table width: with w = 320 the map
    // button sits at x 265, the divider at 259, and both labels run from x 15 to 254.
    if (!cell) {
        const double w = table->width();
        cell = new TableViewCell(cellIdentifier);
        QWidget* content = setUpRoundedCell(cell, w, rowHeight, Tools::colorWithHex(0xEFEFEF));
        auto* mapButton = new UIValueButton(frameOf(w - 55, 10, 40, 30), content);
        mapButton->setTitle(QStringLiteral("地图"));
        mapButton->setTitleColor(Qt::black);
        mapButton->setTitleColor(Qt::black, KitButton::Highlighted);
        mapButton->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 14));
        mapButton->setBackgroundImage(mapBtnNormalImg);
        mapButton->setBackgroundImage(mapBtnPressedImg, KitButton::Highlighted);
        TableViewCell::setTag(mapButton, mapButtonTag);
        // The index path is read from the button at click time, so a reused cell's button opens
        // the plan its row now shows.
        connect(mapButton, &QAbstractButton::clicked, this, [this, mapButton] { showMap(mapButton); });
        const double dividerX = mapButton->x() - 6;
        new KitView(frameOf(dividerX, 5, 1, rowHeight - 10), Tools::colorWithHex(0xE3E5E9), 0, content);
        newCellLabel(QRectF(15, 6, dividerX - 20, 20), Fonts::fontWithName(QStringLiteral("Helvetica"), 16), 0x458B00,
            Qt::AlignLeft, titleTag, content);
        QLabel* subtitle = newCellLabel(QRectF(15, 28, dividerX - 20, 15),
            Fonts::fontWithName(QStringLiteral("Helvetica"), 15), 0x999999, Qt::AlignLeft, subtitleTag, content);
        subtitle->setTextFormat(Qt::RichText);
    }
    // Set on every fill, new or reused, which keeps the button's row in step with the cell.
    if (auto* button = qobject_cast<UIValueButton*>(TableViewCell::viewWithTag(cell, mapButtonTag)))
        button->setIndexPath(indexPath);
    const std::shared_ptr<MapTransitRouteLine> route = routeAt(indexPath.row);
    if (!route)
        return cell;
    // Titled before the labels are filled, since the title line is what titling builds.
    titleRoute(*route);
    if (auto* title = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, titleTag)))
        title->setText(route->title);
    if (auto* subtitle = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, subtitleTag)))
        subtitle->setText(summaryHtml(*route));
    return cell;
}

void TransitListViewController::titleRoute(MapTransitRouteLine& route)
{
    // A non-null title marks a plan whose steps have already been rewritten, even if that title is
    // empty.
    if (!route.title.isNull())
        return;
    // Empty but non-null, so a plan whose steps carry no vehicle title still counts as titled
    // afterwards and is not walked again.
    QString title = QStringLiteral("");
    for (qsizetype k = 0; k < route.steps.size(); ++k) {
        const MapTransitStepPtr& step = route.steps.at(k);
        if (!step)
            continue;
        // 1. The planner's wording for a first walk without a ride before it.
        step->instruction = Tools::flattenHTML(step->instruction, QStringLiteral("在(null)下车,"));
        // 2.
        const QString boarding = Tools::cutString(step->instruction, QStringLiteral("在"), QStringLiteral("上车"));
        // The stop where this step's ride is boarded is written into the step's entrance node.
        if (!boarding.isEmpty() && step->entrance)
            step->entrance->title = boarding;
        // 3.
        const QString alighting = Tools::cutString(step->instruction, QStringLiteral("在"), QStringLiteral("下车"));
        // An alighting stop in step k's instruction names where the previous ride ended, so it
        // goes to step k-1's exit; step 0 has no earlier step to receive it.
        if (k > 0 && !alighting.isEmpty()) {
            const MapTransitStepPtr& previous = route.steps.at(k - 1);
            if (previous && previous->exit)
                previous->exit->title = alighting;
        }
        // 4.
        if (step->vehicleInfo && !step->vehicleInfo->title.isEmpty()) {
            // Vehicle titles "1路", none, "2路" give "1路→2路"; steps without one add nothing.
            if (!title.isEmpty())
                title += QStringLiteral("→");
            title += step->vehicleInfo->title;
        }
    }
    // 5.
    route.title = title;
}

QString TransitListViewController::durationText(const MapTime& duration)
{
    QString text;
    // Days 0, hours 1, minutes 5 give "1小时5"; hours 2 with minutes 0 give "2小时"; all zero give
    // "小于1".
    if (duration.dates > 0)
        text += QStringLiteral("%1天").arg(duration.dates);
    if (duration.hours > 0)
        text += QStringLiteral("%1小时").arg(duration.hours);
    if (duration.minutes > 0)
        text += QString::number(duration.minutes);
    return text.isEmpty() ? QStringLiteral("小于1") : text;
}

QString TransitListViewController::minuteUnitAfter(const QString& durationText)
{
    // "1小时5" ends in a digit and gets "分钟"; "2小时" gets nothing, so the row reads "约2小时到达".
    return durationText.endsWith(QStringLiteral("天")) || durationText.endsWith(QStringLiteral("小时"))
        ? QString()
        : QStringLiteral("分钟");
}

QString TransitListViewController::summaryHtml(const MapTransitRouteLine& route)
{
    // Distance is divided by 1000 and shown with one decimal: 12345 gives "12.3".
    const QString length = QStringLiteral("全程<font color=\"red\">%1</font>公里")
                               .arg(QString::number(route.distance / 1000.0, 'f', 1));
    const QString duration = durationText(route.duration);
    return QStringLiteral("<font color=\"#666666\">%1，约<font color=\"red\">%2</font>%3到达</font>")
        .arg(length, duration, minuteUnitAfter(duration));
}

FilterObjPtr TransitListViewController::filterFor(const std::shared_ptr<MapTransitRouteLine>& route) const
{
    // Built in the shape that setFilter reads, except that mTag holds the single plan rather than
    // the whole result.
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = route;
    filter->mObjs = QList<MapPoiInfo> { _startPoi, _endPoi };
    // The flag is this list's own position id, 5, and the key repeats the back title.
    filter->mFlag = 5;
    filter->mKey = QStringLiteral("%1→%2").arg(_startPoi.name, _endPoi.name);
    return filter;
}

void TransitListViewController::showMap(UIValueButton* button)
{
    // The event is logged before the row is checked, so clicks that open nothing are counted too.
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_TRANSITLIST_CLICK_MAP"));
    const std::shared_ptr<MapTransitRouteLine> route = button ? routeAt(button->indexPath().row) : nullptr;
    if (!route)
        return;
    // Titled before handing over, because the map screen shows the stop names written into the
    // nodes here.
    titleRoute(*route);
    if (ViewController* root = getMyViewController())
        root->showPage(this, new MapViewController, filterFor(route));
}

void TransitListViewController::didSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // Deselected without animation so the row is not left highlighted when the user comes back.
    table->deselectRowAtIndexPath(indexPath, false);
    const std::shared_ptr<MapTransitRouteLine> route = routeAt(indexPath.row);
    if (!route)
        return;
    // The detail reads the title and the node names set by titling, so the plan is titled before
    // the detail opens.
    titleRoute(*route);
    if (ViewController* root = getMyViewController())
        root->showPage(this, new TransitDetailViewController, filterFor(route));
}
