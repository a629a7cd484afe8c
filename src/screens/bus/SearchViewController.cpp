/*
 * Runs the search screen. A segmented control in the title bar picks lines or stations; the choice
 * sets searchType, swaps the keyword field's saved text and slides the two tables sideways. A
 * search sends the URL-encoded keyword with searchType as both its request code and its type, and
 * the answer refills the table that matches its request code. Picking a row records its index in
 * mPosition and starts a second search, whose answer builds a FilterObj from that row and opens
 * the next screen through the root controller. Both tables share one data source, and rowsOf tells
 * their lists apart.
 */
#include "screens/bus/SearchViewController.h"

#include "config/AppConfig.h"
#include "app/ViewController.h"
#include "controls/UITextFieldEx.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitView.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/SegmentedControl.h"
#include "platform/kit/UnclippedView.h"
#include "screens/bus/BusListViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "search/BDSearcher.h"
#include "util/Fonts.h"
#include "util/MExtens.h"
#include "util/Tools.h"

#include <QDebug>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <algorithm>

namespace {
const QString cellIdentifier = QStringLiteral("CellIdentifier");
const QString busyText = QStringLiteral("正在搜索中...");
const QString failedText = QStringLiteral("没有搜索到相关信息！");
const QString linePlaceholder = QStringLiteral("请输入线路关键字");
const QString stationPlaceholder = QStringLiteral("请输入站点关键字");
// Tags by which cellForRowAtIndexPath finds the labels again in a reused cell.
constexpr int titleTag = 1000;
constexpr int addressTag = 2000;
constexpr double rowHeight = 55;

// Frames are worked out in fractions and rounded to whole pixels by QRectF::toRect.
QRect frame(double x, double y, double width, double height)
{
    return QRectF(x, y, width, height).toRect();
}
} // namespace

SearchViewController::SearchViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

SearchViewController::~SearchViewController()
{
    // Detaches the screen from the searcher before the members, the searcher among them, are
    // destroyed.
    if (searcher)
        searcher->setDelegate(nullptr);
}

QWidget* SearchViewController::getRightBarView()
{
    // Built once and then kept. Segment 0 is lines and segment 1 is stations, which
    // changeSearchTypeWithIndex maps to searchType 1 and 0.
    if (segment)
        return segment;
    segment = new SegmentedControl({ QStringLiteral("线路"), QStringLiteral("站点") });
    segment->setGeometry(0, 0, 110, 25);
    segment->setSegmentColor(QColor(213, 213, 213));
    segment->setBorderWidth(0.5);
    segment->setBorderColor(Qt::gray);
    segment->setSelectedSegmentColor(Qt::white);
    segment->setTextFont(Fonts::boldSystemFontOfSize(15), QColor(135, 135, 135));
    segment->setSelectedTextFont(Fonts::boldSystemFontOfSize(15), QColor(236, 134, 40));
    segment->setSelectedSegmentIndex(0);
    connect(segment, &SegmentedControl::valueChanged, this, &SearchViewController::changeSearchTypeWithIndex);
    return segment;
}

void SearchViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Lines come first, to match segment 0, which getRightBarView selects.
    searchType = 1;
    const double W = getMyWidth();
    const double H = getMyHeight();

    // Search bar: its height follows the field's background image. The field and the button begin
    // half the bar's margin down and are the whole margin taller than their images, so they reach
    // below the bar: the bar lets them, and they are drawn whole.
    const KitImage inputBackground = KitImage::named(QStringLiteral("input_background")).stretchableImage(23, 12);
    const double imageHeight = inputBackground.size().height();
    const double b = imageHeight + 10;
    const KitImage buttonImage = KitImage::named(QStringLiteral("btn_img_search_normal"));
    const double iw = buttonImage.size().width();
    const double ih = buttonImage.size().height();
    const QRect buttonFrame = frame(W - iw - 10, (b - ih) / 2, iw, ih + 10);
    const QRect fieldFrame = frame(10, (b - imageHeight) / 2, buttonFrame.x() - 9.7, imageHeight + 10);
    // How far the lower frame reaches past the bar, kept as the bar's bottom margin. With a
    // 30-high field image the bar is 40 high, and the field sits at y 5 with a height of 40. Its
    // last row is then 44, so the margin is 44 + 1 - 40 = 5.
    const int below = std::max(buttonFrame.bottom(), fieldFrame.bottom()) + 1 - qRound(b);
    auto* searchBar = new UnclippedView(QMargins(0, 0, 0, std::max(0, below)), this);
    searchBar->setFrame(QRectF(0, 0, W, b));

    searchBtn = new KitButton(buttonFrame, nullptr);
    searchBar->addSubview(searchBtn, buttonFrame);
    searchBtn->setImage(buttonImage);
    searchBtn->setTitleColor(Qt::black);
    searchBtn->setTitleColor(Qt::gray, KitButton::Highlighted);
    searchBtn->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 14));
    searchBtn->setContentHorizontalAlignment(KitButton::AlignLeft);
    searchBtn->setTitleEdgeInsets(QMargins(23, 0, 0, 0));
    searchBtn->setBackgroundColor(Qt::white);
    // The border view lies over the button but lets mouse events through, so taps still reach the
    // button underneath.
    auto* buttonBorder = new KitView(buttonFrame, Qt::transparent, 0, nullptr);
    searchBar->addSubview(buttonBorder, buttonFrame);
    buttonBorder->setBorder(0.3, Qt::lightGray);
    buttonBorder->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(searchBtn, &QAbstractButton::clicked, this, &SearchViewController::doSearch);

    keywordTextField = new UITextFieldEx;
    searchBar->addSubview(keywordTextField, fieldFrame);
    keywordTextField->setPadding(true, 3, 5, 3, 5);
    keywordTextField->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 16));
    keywordTextField->setClearButtonMode(UITextFieldEx::ClearButtonWhileEditing);
    keywordTextField->setPlaceholderText(linePlaceholder);
    keywordTextField->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: black; border: 1px solid #D3D3D3; }"));
    connect(keywordTextField, &QLineEdit::returnPressed, this, &SearchViewController::doSearch);

    // The two tables, stations first: the station table waits outside the view on the right.
    const double y = b + 10;
    double tableHeight = H - y;
    // On screens whose height is not 568, under system versions below 7, the tables also give up
    // the top offset.
    if (MainScreen::height() != 568 && MainScreen::systemVersion() < 7)
        tableHeight -= getTopOffsetY();
    // The station table starts one screen width to the right, out of view, until
    // changeSearchTypeWithIndex slides it in.
    stationTableView = new TableView(frame(W, y, W, tableHeight), this);
    buslineTableView = new TableView(frame(0, y, W, tableHeight), this);
    // Both tables share this screen as data source and delegate, and every callback tells them
    // apart by their pointer, as rowsOf does.
    for (TableView* table : { stationTableView, buslineTableView }) {
        table->setRowHeight(rowHeight);
        table->setDataSource(this);
        table->setDelegate(this);
    }

    // Until the first search, each table lists the favourites, or nothing when there are none.
    getFavoriteList();
    stations
        = defaultStations ? QList<MapPoiInfo>(defaultStations->cbegin(), defaultStations->cend()) : QList<MapPoiInfo>();
    buslines
        = defaultBuslines ? QList<MapPoiInfo>(defaultBuslines->cbegin(), defaultBuslines->cend()) : QList<MapPoiInfo>();
    stationTableView->reloadData();
    buslineTableView->reloadData();

    searcher = std::make_unique<SearcherProvider>();
    searcher->setDelegate(this);
}

void SearchViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(QStringLiteral("搜索"));
}

void SearchViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(QStringLiteral("搜索"));
}

void SearchViewController::getFavoriteList()
{
    // Each call makes a new provider, which replaces the one before.
    favoriteProvider = std::make_unique<FavoriteProvider>();
    defaultStations = favoriteProvider->getFavorites(FavoriteProvider::Stations);
    defaultBuslines = favoriteProvider->getFavorites(FavoriteProvider::Buslines);
    // An empty favourite list becomes no list, so the screen treats both cases alike and the log
    // shows (null) for either.
    if (defaultStations && defaultStations->isEmpty())
        defaultStations.reset();
    if (defaultBuslines && defaultBuslines->isEmpty())
        defaultBuslines.reset();
    auto names = [](const std::optional<QList<PoiInfo>>& list) {
        QStringList result;
        if (list) {
            for (const PoiInfo& poi : *list)
                result.append(poi.name);
        }
        return list ? QStringLiteral("(%1)").arg(result.join(QStringLiteral(", "))) : QStringLiteral("(null)");
    };
    qInfo().noquote() << QStringLiteral("%1---%2").arg(names(defaultStations), names(defaultBuslines));
}

void SearchViewController::changeSearchTypeWithIndex(int index)
{
    // Does nothing until viewDidLoad has built the field and the tables.
    if (!keywordTextField)
        return;
    const double W = getMyWidth();
    const bool toStations = index != 0;
    AnalyticsClient::event(toStations ? QStringLiteral("PRAXO_ANALYTICS_SEARCH_CLICK_STATION")
                                      : QStringLiteral("PRAXO_ANALYTICS_SEARCH_CLICK_BUSLINE"));
    switchKeyword(toStations);
    // Stations slide to x 0 and lines to -W, or back again to W and 0. With W at 320, choosing
    // stations moves the station table from 320 to 0 and the line table from 0 to -320.
    const double stationX = toStations ? 0 : W;
    const double buslineX = toStations ? -W : 0;
    // Both tables slide together from where they are now; y and size stay.
    if (slide)
        slide->stop();
    // Stopping the running group deletes it, because it was started with DeleteWhenStopped, and
    // the QPointer then reads null.
    auto* group = new QParallelAnimationGroup(this);
    for (auto [table, x] : { std::pair { stationTableView, stationX }, std::pair { buslineTableView, buslineX } }) {
        auto* move = new QPropertyAnimation(table, "pos", group);
        move->setDuration(300);
        move->setEasingCurve(QEasingCurve::InOutQuad);
        move->setStartValue(table->pos());
        move->setEndValue(QPoint(qRound(x), table->y()));
        group->addAnimation(move);
    }
    slide = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void SearchViewController::changeSearchType(SegmentedControl* control)
{
    if (!control || !keywordTextField)
        return;
    // The same switch without the analytics events.
    const double W = getMyWidth();
    const bool toStations = control->selectedSegmentIndex() != 0;
    switchKeyword(toStations);
    if (slide)
        slide->stop();
    // Jumps straight to the same end positions that changeSearchTypeWithIndex slides to.
    stationTableView->move(qRound(toStations ? 0 : W), stationTableView->y());
    buslineTableView->move(qRound(toStations ? -W : 0), buslineTableView->y());
}

void SearchViewController::switchKeyword(bool toStations)
{
    // Saves the field's text to the segment being left before loading the other segment's text.
    // For example, typing "12" under lines and then choosing stations keeps "12" in buslineKeyword
    // and shows stationKeyword.
    searchType = toStations ? 0 : 1;
    (toStations ? buslineKeyword : stationKeyword) = keywordTextField->text();
    keywordTextField->setText(toStations ? stationKeyword : buslineKeyword);
    keywordTextField->setPlaceholderText(toStations ? stationPlaceholder : linePlaceholder);
}

void SearchViewController::finishSlide()
{
    // Setting the group's time to its total duration puts both tables at their end positions.
    if (slide)
        slide->setCurrentTime(slide->totalDuration());
}

void SearchViewController::doSearch()
{
    AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_SEARCH_CLICK_SEARCH"));
    const QString keyword = keywordTextField->text();
    // Only the empty text is refused: a keyword of blanks is sent.
    if (keyword.isEmpty()) {
        // The message is the placeholder, which holds the hint of the segment now shown.
        showDialog(keywordTextField->placeholderText());
        return;
    }
    if (!checkNetStatus())
        return;
    showProgress(busyText);
    // searchType goes as both the request code and the search type, and onPoiSearchResult uses the
    // request code to pick the table.
    searcher->searchPoiByKeyword(searchType, searchType, MExtens::URLEncoding(keyword));
}

void SearchViewController::onPoiSearchResult(qint64 requestCode, qint64 responseCode, const QList<MapPoiInfo>& result)
{
    hideProgress();
    // Any nonzero code leaves both tables as they were.
    if (responseCode != 0) {
        showDialog(failedText);
        return;
    }
    // The answer fills the table of its own kind, whichever segment shows now.
    TableView* table = nullptr;
    if (requestCode == 1) {
        buslines = result;
        table = buslineTableView;
    } else if (requestCode == 0) {
        stations = result;
        table = stationTableView;
    }
    // A request code other than 0 or 1 reloads no table but still ends editing below.
    if (table) {
        table->reloadData();
        // Every reload scrolls its table back to the top.
        table->setContentOffset(QPointF(0, 0));
    }
    keywordTextField->clearFocus();
}

void SearchViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    if (!checkNetStatus())
        return;
    // Kept for the answer handlers. They read the row from the list again and leave it out of the
    // filter if the list no longer has that row.
    mPosition = indexPath.row;
    showProgress(busyText);
    if (tableView == stationTableView) {
        // Request code 2; the chosen station's uid selects the lines that pass it.
        searcher->searchStationBus(2, stations.value(indexPath.row).uid);
        return;
    }
    auto mapSearcher = createMKSearcher();
    // Holding the map searcher keeps it alive until the next line pick replaces it.
    lineSearcher = mapSearcher;
    // The line is searched in the city named by the city/name setting, using the chosen row's uid.
    if (!mapSearcher->busLineSearch(0, AppConfig::text(QStringLiteral("city/name")), buslines.value(indexPath.row).uid))
        searchFailed();
}

void SearchViewController::searchFailed()
{
    // The map kit refused the search at once: no answer will come to end the busy state.
    hideProgress();
    showDialog(failedText);
}

void SearchViewController::onStationBusSearchResult(
    qint64 requestCode, qint64 responseCode, const QList<BusInfo>& result)
{
    Q_UNUSED(requestCode)
    hideProgress();
    if (responseCode != 0) {
        showDialog(failedText);
        return;
    }
    // mTag carries the lines passing the station, mObjs the station itself, and mFlag 9, which is
    // this screen's own position number.
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = result;
    if (mPosition >= 0 && mPosition < stations.size())
        filter->mObjs = stations.at(mPosition);
    filter->mFlag = 9;
    if (ViewController* root = getMyViewController())
        root->showPage(this, new BusListViewController, filter);
}

void SearchViewController::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    Q_UNUSED(task)
    hideProgress();
    if (responseCode != 0) {
        showDialog(failedText);
        return;
    }
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = result;
    filter->mFlag = 9;
    // No station key: the real-time screen then chooses the line's last station.
    filter->mKey = QString();
    if (mPosition >= 0 && mPosition < buslines.size())
        filter->mObjs = buslines.at(mPosition).postcode;
    if (ViewController* root = getMyViewController())
        root->showPage(this, new RealBusViewController, filter);
}

QList<MapPoiInfo>* SearchViewController::rowsOf(TableView* tableView)
{
    // Any table other than the station table, null included, maps to the line list.
    return tableView == stationTableView ? &stations : &buslines;
}

int SearchViewController::numberOfSectionsInTableView(TableView*)
{
    // Rows sit only in section 1, between sections 0 and 2, which have no rows. Those two get an
    // empty widget as their header, while section 1 gets none.
    return 3;
}

int SearchViewController::numberOfRowsInSection(TableView* tableView, int section)
{
    return section == 1 ? int(rowsOf(tableView)->size()) : 0;
}

double SearchViewController::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return rowHeight;
}

QWidget* SearchViewController::viewForHeaderInSection(TableView*, int section)
{
    return section == 1 ? nullptr : new QWidget;
}

TableViewCell* SearchViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const bool isStation = tableView == stationTableView;
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell) {
        const double w = tableView->width();
        cell = new TableViewCell(cellIdentifier);
        // A new cell gets labels to suit the asking table: a title over an address for stations,
        // or one taller title for lines.
        QWidget* content = setUpRoundedCell(cell, w, rowHeight, Tools::colorWithHex(0xF1F1F1));
        const QFont titleFont = Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 16);
        if (isStation) {
            newCellLabel(QRectF(17, 10, w - 34, 20), titleFont, 0x458B00, Qt::AlignLeft, titleTag, content);
            newCellLabel(QRectF(17, 32, w - 34, 15), Fonts::fontWithName(QStringLiteral("Helvetica"), 14), 0x999999,
                Qt::AlignLeft, addressTag, content);
        } else {
            newCellLabel(QRectF(17, 4, w - 34, 45), titleFont, 0x458B00, Qt::AlignLeft, titleTag, content);
        }
    }
    const MapPoiInfo poi = rowsOf(tableView)->value(indexPath.row);
    // Missing labels are skipped, so a line cell, which has no address label, only has its title
    // set.
    if (auto* title = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, titleTag)))
        title->setText(poi.name);
    if (auto* address = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, addressTag)))
        address->setText(poi.address);
    return cell;
}

void SearchViewController::scrollViewDidScroll(TableView*)
{
    // Any scroll of either table ends editing of the keyword.
    if (keywordTextField)
        keywordTextField->clearFocus();
}
