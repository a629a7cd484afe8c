/*
 * Shows the stored bus lines, stations and route-history records in three side-by-side tables
 * indexed 0 to 2. Each table is fed from an optional list read once from the favourites store and
 * changed afterwards only through changeFavorite. Choosing a tab slides the old table out and the
 * new one in. Edit mode shows check images and a footer whose buttons mark, unmark or delete the
 * current tab's rows, with deletion only after a confirming dialog. Outside edit mode, a tapped
 * row starts a search, and the answer opens the real-time, station-list or transit screen through
 * a filter.
 */
#include "screens/bus/FavoriteViewController.h"

#include "app/ViewController.h"
#include "config/AppConfig.h"
#include "controls/UIValueView.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitView.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/SegmentedControl.h"
#include "platform/kit/TableViewCell.h"
#include "screens/bus/BusListViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/TransitListViewController.h"
#include "search/SearcherInterface.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace {
const QString pageName = QStringLiteral("收藏夹");
const QString itemIdentifier = QStringLiteral("CellIdentifier");
// A separate identifier keeps the placeholder cell of an empty list from being dequeued as an item
// cell, and the reverse.
const QString placeholderIdentifier = QStringLiteral("CellIdentifier1");
const QString searchingText = QStringLiteral("正在搜索中...");
const QString failedText = QStringLiteral("没有搜索到相关信息！");
constexpr int titleTag = 1000;
constexpr int subtitleTag = 2000;
constexpr int checkTag = 3000;
constexpr int placeholderTag = 4000;
constexpr double footHeight = 55;

// Per-tab row height and label geometry: title top and title height (h1), then the subtitle height
// (h2). The subtitle starts 2 below the title.
struct RowLook {
    double height;
    double titleY;
    double h1;
    double h2;
};
// Row geometry per tab: lines, stations, route history.
constexpr RowLook rowLooks[3] = { { 45, 5, 35, 0 }, { 50, 8, 20, 15 }, { 60, 10, 20, 20 } };

QRect frame(double x, double y, double w, double h)
{
    return QRectF(x, y, w, h).toRect();
}

// Tab 0 and any unknown index share the bus-line text.
QString emptyTextOf(qint64 tab)
{
    switch (tab) {
    case 1:
        return QStringLiteral("您尚未收藏任何站点！");
    case 2:
        return QStringLiteral("您尚未进行线路的搜索！");
    default:
        return QStringLiteral("您尚未收藏任何线路！");
    }
}

KitButton* barButton(const QString& title, const QColor& background, QWidget* parent)
{
    // Same size as the container built in getRightBarView, so each button fills it.
    auto* button = new KitButton(QRect(0, 0, 57, 25), parent);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->setTitleColor(Qt::white, KitButton::Highlighted);
    button->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 15));
    button->setBackgroundColor(background);
    return button;
}
} // namespace

FavoriteViewController::FavoriteViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

FavoriteViewController::~FavoriteViewController()
{
    if (_searcher)
        _searcher->setDelegate(nullptr);
}

// Any index other than 1 or 2 maps to the bus-line store.
int FavoriteViewController::storeTypeOf(qint64 tab)
{
    switch (tab) {
    case 1:
        return FavoriteProvider::Stations;
    case 2:
        return FavoriteProvider::Historys;
    default:
        return FavoriteProvider::Buslines;
    }
}

// Unlike listOf, an unknown tab gives null here. changeFavorite and didSelectRowAtIndexPath rely
// on that to do nothing.
std::optional<QList<PoiInfo>>* FavoriteViewController::listRef(qint64 tab)
{
    switch (tab) {
    case 0:
        return &_buslines;
    case 1:
        return &_stations;
    case 2:
        return &_historys;
    default:
        return nullptr;
    }
}

const std::optional<QList<PoiInfo>>& FavoriteViewController::listOf(qint64 tab) const
{
    // Unknown tabs fall back to the bus-line list, matching storeTypeOf and getTableViewByIndex.
    return tab == 1 ? _stations : tab == 2 ? _historys : _buslines;
}

TableView* FavoriteViewController::getTableViewByIndex(qint64 tab) const
{
    if (tab == 2)
        return _historyTableView;
    if (tab == 1)
        return _stationTableView;
    return _buslineTableView;
}

qint64 FavoriteViewController::tabOf(const TableView* tableView) const
{
    if (tableView == _historyTableView)
        return 2;
    if (tableView == _stationTableView)
        return 1;
    // A table not recognised here is treated as the lines tab.
    return 0;
}

// Title bar

QWidget* FavoriteViewController::getRightBarView()
{
    // Built once. Edit and done sit at the same spot, and doEdit keeps exactly one of them
    // visible.
    if (_barContainerView)
        return _barContainerView;
    // The colour is set here too, because this may run before viewDidLoad. viewDidLoad fills it
    // only if it is still invalid.
    _buttonBgColor = Tools::colorWithHex(0x3387C0);
    _barContainerView = new QWidget;
    _barContainerView->setFixedSize(57, 25);
    editBtn = barButton(QStringLiteral("编辑"), _buttonBgColor, _barContainerView);
    doneBtn = barButton(QStringLiteral("完成"), _buttonBgColor, _barContainerView);
    doneBtn->hide();
    connect(editBtn, &QAbstractButton::clicked, this, &FavoriteViewController::doEdit);
    connect(doneBtn, &QAbstractButton::clicked, this, &FavoriteViewController::doEdit);
    return _barContainerView;
}

// Set-up

void FavoriteViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double W = getMyWidth();
    const double H = getMyHeight();
    if (!_buttonBgColor.isValid())
        _buttonBgColor = Tools::colorWithHex(0x3387C0);

    // 1. Tabs.
    segment = new SegmentedControl({ QStringLiteral("线路"), QStringLiteral("站点") }, this);
    segment->setGeometry(frame((W - 300) / 2, 10, 300, 35));
    segment->setSegmentColor(Tools::colorWithHex(0xD5D5D5));
    segment->setBorderWidth(0.5);
    segment->setBorderColor(Qt::gray);
    segment->setSelectedSegmentColor(Qt::white);
    segment->setTextFont(Fonts::boldSystemFontOfSize(15), Tools::colorWithHex(0x878787));
    segment->setSelectedTextFont(Fonts::boldSystemFontOfSize(15), QColor(236, 134, 40));
    segment->setSelectedSegmentIndex(0);
    connect(segment, &SegmentedControl::valueChanged, this,
        [this](int index) { changeFavoriteTypeWithIndex(index); });

    // 2. Images, store, lists.
    _noSelectedImg = KitImage::named(QStringLiteral("ic_noselected"));
    _selectedImg = KitImage::named(QStringLiteral("ic_selected"));
    _favoriteProvider = std::make_unique<FavoriteProvider>();
    _isEditMode = false;
    // Each tab's rows are read from the store once here. Later changes go through changeFavorite,
    // which reads the store again after a successful merge.
    _stations = _favoriteProvider->getFavorites(FavoriteProvider::Stations);
    _buslines = _favoriteProvider->getFavorites(FavoriteProvider::Buslines);
    _historys = _favoriteProvider->getFavorites(FavoriteProvider::Historys);

    // 3. Tables.
    const double top = segment->height() + 20;
    double tableHeight = H - top;
    // Under these screen and system conditions the top offset is taken from the table height as
    // well.
    if (MainScreen::height() != 568 && MainScreen::systemVersion() < 7)
        tableHeight = H - getTopOffsetY() - top;
    // The lines table starts in view at x 0, and the other two wait one width to the right.
    // changeFavoriteTypeWithIndex slides them in by moving their x.
    for (auto [table, x] : { std::pair { &_buslineTableView, 0.0 }, std::pair { &_stationTableView, W },
             std::pair { &_historyTableView, W } }) {
        *table = new TableView(frame(x, top, W, tableHeight), this);
        (*table)->setDataSource(this);
        (*table)->setDelegate(this);
        (*table)->reloadData();
    }

    // 4.
    addFootView();
    // The destructor clears this delegate before the searcher is destroyed.
    _searcher = std::make_unique<SearcherProvider>();
    _searcher->setDelegate(this);
}

void FavoriteViewController::addFootView()
{
    const double W = getMyWidth();
    const double H = getMyHeight();
    _footView = new QWidget(this);
    _footView->setGeometry(frame(0, H - footHeight, W, footHeight));
    new KitView(frame(0, 0, W, 0.5), Tools::colorWithHex(0xADADAD), 0, _footView);
    // Three 90-wide buttons 100 apart fill 290, centred. With W 320, x0 is 15 and the buttons
    // start at 15, 115 and 215.
    const double x0 = (W - 290) / 2;
    const std::pair<QString, void (FavoriteViewController::*)()> buttons[] = {
        { QStringLiteral("取消全部"), &FavoriteViewController::doCancelAll },
        { QStringLiteral("全选"), &FavoriteViewController::doSelectAll },
        { QStringLiteral("删除"), &FavoriteViewController::doDelete },
    };
    for (int i = 0; i < 3; ++i) {
        auto* button = new KitButton(frame(x0 + 100 * i, 12.5, 90, 30), _footView);
        button->setTitle(buttons[i].first);
        button->setTitleColor(Qt::white);
        button->setTitleColor(Qt::white, KitButton::Highlighted);
        button->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 15));
        button->setBackgroundColor(_buttonBgColor);
        // The pointers in the pairs run the same slots for the cancel-all, select-all and delete
        // titles in order.
        connect(button, &QAbstractButton::clicked, this, buttons[i].second);
        footButtons.append(button);
    }
    // Hidden until doEdit turns edit mode on.
    _footView->hide();
}

void FavoriteViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // All three tables are shown again because viewWillDisappear hid the ones not on the current
    // tab.
    for (TableView* table : { _buslineTableView, _stationTableView, _historyTableView })
        table->show();
    AnalyticsClient::beginLogPageView(pageName);
}

void FavoriteViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    for (qint64 tab = 0; tab < 3; ++tab) {
        if (tab != _tabIndex)
            getTableViewByIndex(tab)->hide();
    }
    AnalyticsClient::endLogPageView(pageName);
}

// Edit mode

void FavoriteViewController::doEdit()
{
    // 1.
    _isEditMode = !_isEditMode;
    // 2.
    const double H = getMyHeight();
    // Every table shares the same top, so the station table's y gives the height from there to the
    // bottom. The footer's 55 is taken off in edit mode.
    double height = H - _stationTableView->y();
    if (editBtn)
        editBtn->setVisible(!_isEditMode);
    if (doneBtn)
        doneBtn->setVisible(_isEditMode);
    _footView->setVisible(_isEditMode);
    if (_isEditMode) {
        height -= footHeight;
        // Raised so that the footer stays above the tables, which were added to this widget later.
        _footView->raise();
    }
    // 3. An empty list keeps its placeholder as tall as it was.
    for (qint64 tab = 0; tab < 3; ++tab) {
        const auto& list = listOf(tab);
        if (list && !list->isEmpty()) {
            TableView* table = getTableViewByIndex(tab);
            table->resize(table->width(), qRound(height));
        }
    }
    // 4.
    changeFavorite(0, false, false);
    changeFavorite(1, false, false);
    changeFavorite(2, false, false);
}

void FavoriteViewController::doCancelAll()
{
    changeFavorite(_tabIndex, false, false);
}

void FavoriteViewController::doSelectAll()
{
    changeFavorite(_tabIndex, true, false);
}

void FavoriteViewController::doDelete()
{
    const auto& list = listOf(_tabIndex);
    // No confirmation is offered for an empty list. The deletion itself waits for the dialog's
    // answer.
    if (!list || list->isEmpty())
        return;
    showDialog(QStringLiteral("确定要删除所选记录吗？"), true, this);
}

void FavoriteViewController::willDismissWithButtonIndex(AlertView* alertView, qint64 buttonIndex)
{
    // Marked rows are deleted only when the alert's cancelButtonIndex button is chosen. Any other
    // button leaves the marks as they are.
    if (buttonIndex == alertView->cancelButtonIndex())
        changeFavorite(_tabIndex, false, true);
}

void FavoriteViewController::changeFavorite(qint64 tab, bool isMark, bool isDel)
{
    std::optional<QList<PoiInfo>>* list = listRef(tab);
    if (!list)
        return;
    // 1.
    if (!*list || (*list)->isEmpty())
        return;
    // 2.
    QList<PoiInfo>& items = **list;
    QList<PoiInfo> removed;
    // The loop walks backwards, so removeAt never shifts an index still to be visited. With A
    // marked, B and C marked, C and then A are removed, so removed holds [C, A].
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (!isDel) {
            items[i].setIsMark(isMark);
        } else if (items.at(i).isMark()) {
            removed << items.at(i);
            items.removeAt(i);
        }
    }
    // 3. Stored on the list as the file holds it now, so that what another program on this data
    // root added since the list was read stays; the list shown becomes the stored one.
    const int type = storeTypeOf(tab);
    // If the merge fails, the list keeps its edited marks and removals in memory, although the
    // store is unchanged.
    if (_favoriteProvider->mergeFavorite(items, removed, type))
        *list = _favoriteProvider->getFavorites(type);
    // 4.
    getTableViewByIndex(tab)->reloadData();
}

// Tabs

void FavoriteViewController::changeFavoriteTypeWithIndex(qint64 tab)
{
    // Choosing the current tab again starts no animation.
    if (tab == _tabIndex)
        return;
    TableView* oldTable = getTableViewByIndex(_tabIndex);
    TableView* newTable = getTableViewByIndex(tab);
    newTable->reloadData();
    // A running slide is stopped where it stands. The new one animates from the tables' current
    // positions.
    if (slide)
        slide->stop();
    auto* group = new QParallelAnimationGroup(this);
    // The old table moves to minus the new table's x. Going to a table at 320 pushes the old one
    // to -320, and going back to one at -320 pushes it to +320.
    for (auto [table, x] : { std::pair { oldTable, -double(newTable->x()) }, std::pair { newTable, 0.0 } }) {
        auto* move = new QPropertyAnimation(table, "pos", group);
        move->setDuration(300);
        move->setEasingCurve(QEasingCurve::InOutQuad);
        move->setStartValue(table->pos());
        move->setEndValue(QPoint(qRound(x), table->y()));
        group->addAnimation(move);
    }
    slide = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
    // The index changes at once, not at the end of the animation, so taps during the slide already
    // use the new tab.
    _tabIndex = tab;
}

void FavoriteViewController::changeFavoriteType(SegmentedControl* control)
{
    if (control)
        changeFavoriteTypeWithIndex(control->selectedSegmentIndex());
}

void FavoriteViewController::finishSlide()
{
    // Jumps the running slide to its end, so both tables sit at their final positions.
    if (slide)
        slide->setCurrentTime(slide->totalDuration());
}

// Rows

int FavoriteViewController::numberOfSectionsInTableView(TableView*)
{
    return 2;
}

int FavoriteViewController::numberOfRowsInSection(TableView* tableView, int section)
{
    if (section != 0)
        return 0;
    const auto& list = listOf(tabOf(tableView));
    // An absent or empty list still gives one row, the placeholder cell.
    return list && !list->isEmpty() ? int(list->size()) : 1;
}

double FavoriteViewController::heightForRowAtIndexPath(TableView* tableView, const IndexPath&)
{
    const qint64 tab = tabOf(tableView);
    const auto& list = listOf(tab);
    if (!list || list->isEmpty())
        return tableView->height() - 5;
    return rowLooks[tab].height;
}

QWidget* FavoriteViewController::viewForHeaderInSection(TableView*, int)
{
    return new QWidget;
}

TableViewCell* FavoriteViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const qint64 tab = tabOf(tableView);
    const auto& list = listOf(tab);
    const double w = tableView->width();

    if (!list || list->isEmpty()) {
        TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(placeholderIdentifier);
        if (!cell) {
            cell = new TableViewCell(placeholderIdentifier);
            auto* label = new QLabel(cell->contentView());
            TableViewCell::setTag(label, placeholderTag);
            label->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 14));
            Tools::setTextColor(label, Tools::colorWithHex(0x333333));
            label->setAlignment(Qt::AlignCenter);
        }
        if (auto* label = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, placeholderTag))) {
            label->setGeometry(frame(0, (tableView->height() - 20) / 2, w, 20));
            label->setText(emptyTextOf(tab));
        }
        return cell;
    }

    const RowLook& look = rowLooks[tab];
    const double l = look.height;
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(itemIdentifier);
    // A reused cell built for another size is replaced, because rows differ in height between tabs
    // (45, 50 or 60).
    if (!cell || cell->width() != qRound(w) || cell->height() != qRound(l)) {
        cell = new TableViewCell(itemIdentifier);
        cell->resize(qRound(w), qRound(l));
        cell->setSelectedBackgroundView(new KitView(frame(0, 0, w, l), Tools::colorWithHex(0xF1F1F1), 3));
        auto* content = new UIValueView(frame(0, 0, w, l), cell->contentView());
        content->setBackgroundColor(Qt::white);
        content->setCornerRadius(3);
        double x = 15;
        QFont subtitleFont = Fonts::fontWithName(QStringLiteral("Helvetica"), 15);
        // History rows put start and end icons before the two lines, so the text starts to the
        // right of the icon.
        if (tab == 2) {
            const KitImage start = KitImage::named(QStringLiteral("ic_start"));
            const KitImage end = KitImage::named(QStringLiteral("ic_end"));
            x = start.size().width() + 20;
            subtitleFont = Fonts::fontWithName(QStringLiteral("Helvetica"), 16);
            auto* startView = new ImageView(start, content);
            startView->setGeometry(frame(16, look.titleY + (look.h1 - start.size().height()) / 2,
                start.size().width(), start.size().height()));
            const double subtitleY = look.titleY + look.h1 + 2;
            auto* endView = new ImageView(end, content);
            endView->setGeometry(frame(15, subtitleY + (look.h2 - end.size().height()) / 2, end.size().width(),
                end.size().height()));
        }
        const double titleWidth = w - x - 15;
        auto* title = newCellLabel(QRectF(x, look.titleY, titleWidth, look.h1),
            Fonts::fontWithName(QStringLiteral("Helvetica"), 16), 0x458B00, Qt::AlignLeft, titleTag, content);
        newCellLabel(QRectF(x, title->y() + look.h1 + 2, titleWidth, look.h2), subtitleFont, 0x999999, Qt::AlignLeft,
            subtitleTag, content);
        const QSize checkSize = _noSelectedImg.size();
        const double checkX = w - checkSize.width() - 20;
        auto* check = new ImageView(_noSelectedImg, content);
        TableViewCell::setTag(check, checkTag);
        check->setGeometry(frame(checkX, (l - checkSize.height()) / 2, checkSize.width(), checkSize.height()));
        content->setOrigItemWidth(titleWidth);
        // Both widths are kept on the content view so that later binds can switch on the edit
        // mode. With w 320 and a 22-wide check, checkX is 278, the edit width is 243 and the
        // normal width is 290.
        content->setExpItemWidth(checkX - 20 - x);
        getCellSeparatorWithCellHeight(l, w)->setParent(content);
    }

    // value() gives a default PoiInfo for a row beyond the list.
    const PoiInfo item = list->value(indexPath.row);
    auto* content = cell->contentView()->findChild<UIValueView*>();
    auto* title = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, titleTag));
    auto* subtitle = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, subtitleTag));
    auto* check = qobject_cast<ImageView*>(TableViewCell::viewWithTag(cell, checkTag));
    const double labelWidth = _isEditMode ? content->expItemWidth() : content->origItemWidth();
    for (QLabel* label : { title, subtitle })
        label->resize(qRound(labelWidth), label->height());
    check->setVisible(_isEditMode);
    check->setImage(item.isMark() ? _selectedImg : _noSelectedImg);
    if (tab == 2) {
        // A history name holds start and end separated by '@'. With fewer than two parts, both
        // lines show "-".
        const QStringList ends = item.name.split(QLatin1Char('@'));
        const bool both = ends.size() >= 2;
        title->setText(both ? ends.at(0) : QStringLiteral("-"));
        subtitle->setText(both ? ends.at(1) : QStringLiteral("-"));
    } else {
        title->setText(item.name);
        subtitle->setText(item.address);
    }
    return cell;
}

void FavoriteViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    // The row is kept for the answer handlers, which look it up again in the list of their own
    // tab.
    _mPosition = indexPath.row;
    const qint64 tab = tabOf(tableView);
    std::optional<QList<PoiInfo>>* list = listRef(tab);
    if (!list || !*list || (*list)->isEmpty() || indexPath.row >= (*list)->size())
        return;
    PoiInfo& item = (**list)[indexPath.row];

    // In edit mode a tap only flips the mark and repaints that one check image. Nothing is stored
    // until changeFavorite runs.
    if (_isEditMode) {
        item.setIsMark(!item.isMark());
        if (TableViewCell* cell = tableView->cellForRowAtIndexPath(indexPath)) {
            if (auto* check = qobject_cast<ImageView*>(TableViewCell::viewWithTag(cell, checkTag)))
                check->setImage(item.isMark() ? _selectedImg : _noSelectedImg);
        }
        return;
    }
    if (!checkNetStatus())
        return;
    const QString city = AppConfig::text(QStringLiteral("city/name"));
    // The switch goes by the current tab, not by the table that was tapped.
    switch (_tabIndex) {
    case 0:
        showProgress(searchingText);
        // Request code 0 leads to the line branch of onProviderResponse. A refused search only
        // ends the busy state and shows no dialog.
        if (!createMKSearcher()->busLineSearch(0, city, item.uid))
            hideProgress();
        break;
    case 1:
        showProgress(searchingText);
        // This answer comes back through onStationBusSearchResult instead.
        _searcher->searchStationBus(2, item.uid);
        break;
    case 2: {
        const QStringList names = item.name.split(QLatin1Char('@'));
        const QStringList uids = item.uid.split(QLatin1Char('@'));
        const QStringList coords = item.address.split(QLatin1Char('@'));
        // A record needs a name and uid pair plus four '@'-separated coordinates: two for the
        // start, then two for the end. A shorter record is ignored before any busy indicator
        // shows.
        if (names.size() < 2 || uids.size() < 2 || coords.size() < 4)
            return;
        _tmpStartPoi = MapPoiInfo();
        _tmpStartPoi.name = names.at(0);
        _tmpStartPoi.uid = uids.at(0);
        _tmpStartPoi.pt = MapCoordinate { coords.at(0).toDouble(), coords.at(1).toDouble() };
        _tmpEndPoi = MapPoiInfo();
        _tmpEndPoi.name = names.at(1);
        _tmpEndPoi.uid = uids.at(1);
        _tmpEndPoi.pt = MapCoordinate { coords.at(2).toDouble(), coords.at(3).toDouble() };
        showProgress(searchingText);
        if (!createMKSearcher()->transitSearch(1, city, _tmpStartPoi, _tmpEndPoi))
            hideProgress();
        break;
    }
    default:
        break;
    }
}

// Answers

void FavoriteViewController::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    hideProgress();
    // Only code 1 counts as failure here. Any other code goes on to the request-code branches.
    if (responseCode == 1) {
        showDialog(failedText);
        return;
    }
    if (!task)
        return;
    if (task->requestCode == 0) {
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = result;
        filter->mFlag = 25;
        filter->mKey = QString();
        if (_buslines && _mPosition >= 0 && _mPosition < _buslines->size())
            filter->mObjs = _buslines->at(_mPosition).postcode;
        if (ViewController* root = getMyViewController())
            root->showPage(this, new RealBusViewController, filter);
    } else if (task->requestCode == 1) {
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = result;
        // The start and end from the tapped record travel with the result, in that order.
        filter->mObjs = QList<MapPoiInfo> { _tmpStartPoi, _tmpEndPoi };
        filter->mFlag = 25;
        if (ViewController* root = getMyViewController())
            root->showPage(this, new TransitListViewController, filter);
    }
}

void FavoriteViewController::onStationBusSearchResult(qint64, qint64 responseCode, const QList<BusInfo>& result)
{
    hideProgress();
    if (responseCode == 1) {
        showDialog(failedText);
        return;
    }
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = result;
    // The station goes over as a PoiInfo, which is one of the two types
    // BusListViewController::setFilter accepts.
    if (_stations && _mPosition >= 0 && _mPosition < _stations->size())
        filter->mObjs = _stations->at(_mPosition);
    filter->mFlag = 25;
    if (ViewController* root = getMyViewController())
        root->showPage(this, new BusListViewController, filter);
}
