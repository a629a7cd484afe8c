/*
 * Shows the bulletin list: the read bulletins' ids come from the local helper at each appearance,
 * while the bulletins themselves come from one server search, run at the first appearance with the
 * network up. The searcher's answer fills the notice list and reloads the table, whose only rows
 * are in section 1; a row's title is green until its bulletin has been opened. Selecting a row
 * records its id as read and pushes the detail screen with the bulletin's address, title and flag
 * in a filter.
 */
#include "screens/account/BulletinViewController.h"

#include "app/ViewController.h"
#include "net/ImageLoader.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitView.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/TableViewCell.h"
#include "screens/account/BulletinDetailViewController.h"
#include "store/GonggaoHelper.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QFontMetricsF>
#include <QLabel>

namespace {
const QString pageName = QStringLiteral("公告栏列表");
const QString cellIdentifier = QStringLiteral("CellIdentifier");
const QString loadingText = QStringLiteral("努力加载中...");
constexpr double rowHeight = 55;
constexpr int titleTag = 1000;
constexpr int summaryTag = 2000;
constexpr int dateTag = 3000;
constexpr int iconTag = 6000;
constexpr quint32 unreadColor = 0x458B00;
constexpr quint32 readColor = 0x999999;

QRect frame(double x, double y, double w, double h)
{
    return QRectF(x, y, w, h).toRect();
}
} // namespace

BulletinViewController::BulletinViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

BulletinViewController::~BulletinViewController()
{
    // Detaches the screen from the searcher, which the member unique_ptr then destroys.
    if (_searcher)
        _searcher->setDelegate(nullptr);
}

void BulletinViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // 1.
    _helper = std::make_unique<GonggaoHelper>();
    // The helper and its table must exist before viewWillAppear reads the read ids, which relies
    // on viewDidLoad having run first.
    _helper->creatGonggaoTable();
    // 2.
    double height = getMyHeight();
    // Only on a screen height other than 568 with a system version below 7 is the table shortened
    // by the top offset.
    if (MainScreen::height() != 568 && MainScreen::systemVersion() < 7)
        height -= getTopOffsetY();
    _myTableView = new TableView(frame(0, 0, getMyWidth(), height), this);
    _myTableView->setRowHeight(rowHeight);
    _myTableView->setDataSource(this);
    _myTableView->setDelegate(this);
    // 3.
    _defaultImg = KitImage::named(QStringLiteral("img_default"));
    // 4.
    _isSearchDone = false;
    _searcher = std::make_unique<SearcherProvider>();
    _searcher->setDelegate(this);
}

void BulletinViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(pageName);
    _yiduArray = _helper->selectGonggaoId();
    _myTableView->reloadData();
}

void BulletinViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    doSearch();
}

void BulletinViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(pageName);
}

void BulletinViewController::doSearch()
{
    // 1. The check runs at every appearance, so an offline rider hears of it each time.
    if (!checkNetStatus())
        return;
    // 2.
    if (_isSearchDone)
        return;
    // The flag is set before the answer arrives, so a later appearance never starts a second
    // search, even when this answer changes nothing.
    _isSearchDone = true;
    showProgress(loadingText);
    _searcher->searchNotice(5, -1);
}

void BulletinViewController::onNoticeSearchResult(qint64, qint64 responseCode, const QList<NoticeInfo>& result)
{
    hideProgress();
    // A response code of 1 keeps whatever list was shown and reloads nothing; the progress is
    // hidden either way.
    if (responseCode == 1)
        return;
    _notices = result;
    _myTableView->reloadData();
}

int BulletinViewController::numberOfSectionsInTableView(TableView*)
{
    return 3;
}

int BulletinViewController::numberOfRowsInSection(TableView*, int section)
{
    // No rows anywhere until the first answer has set _notices; then section 1 has one row per
    // notice.
    return section == 1 && _notices ? int(_notices->size()) : 0;
}

double BulletinViewController::heightForRowAtIndexPath(TableView*, const IndexPath&)
{
    return rowHeight;
}

QWidget* BulletinViewController::viewForHeaderInSection(TableView*, int)
{
    return new QWidget;
}

TableViewCell* BulletinViewController::cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    const double w = tableView->width();
    const QSize iconSize = _defaultImg.size();
    const double iconX = 15;
    const double textX = iconX + iconSize.width() + 15;
    // A new cell gets its views here, found again later by tag; a reused one keeps them, so
    // everything below is set afresh on each call.
    TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell) {
        cell = new TableViewCell(cellIdentifier);
        QWidget* content = setUpRoundedCell(cell, w, rowHeight, Qt::transparent);
        auto* icon = new ImageView(_defaultImg, content);
        TableViewCell::setTag(icon, iconTag);
        icon->setGeometry(frame(iconX, (rowHeight - iconSize.height()) / 2, iconSize.width(), iconSize.height()));
        const double textWidth = w - textX - 15;
        newCellLabel(QRectF(textX, 9, textWidth, 20), Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 16),
            unreadColor, Qt::AlignLeft, titleTag, content);
        newCellLabel(QRectF(textX, 34, textWidth, 15), Fonts::fontWithName(QStringLiteral("Helvetica"), 15), readColor,
            Qt::AlignLeft, summaryTag, content);
        QLabel* date = newCellLabel(QRectF(textX + textWidth - 50, 9, 50, 20),
            Fonts::fontWithName(QStringLiteral("Helvetica"), 12), readColor, Qt::AlignRight, dateTag, content);
        date->setText(QStringLiteral("9月23日"));
    }
    // Without a notice for the row the cell keeps whatever texts it had.
    if (!_notices || indexPath.row >= _notices->size())
        return cell;
    const NoticeInfo& notice = _notices->at(indexPath.row);
    auto* title = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, titleTag));
    auto* summary = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, summaryTag));
    auto* date = qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, dateTag));
    auto* icon = qobject_cast<ImageView*>(TableViewCell::viewWithTag(cell, iconTag));

    // Server texts go into the labels as plain text.
    title->setTextFormat(Qt::PlainText);
    summary->setTextFormat(Qt::PlainText);
    title->setText(notice.title);
    summary->setText(notice.summary);
    date->setText(Tools::formatTime(notice.pubTime));
    const bool read = _yiduArray.contains(notice.uid);
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(Tools::colorWithHex(read ? readColor : unreadColor).name()));

    // The date keeps its right edge at w - 15 and the title gives way to it.
    const double t = QFontMetricsF(date->font()).horizontalAdvance(date->text());
    // With w 320, an icon 40 wide (text from x 70) and a date advance of 60, the date spans 240 to
    // 305 and the title gets min(320 - 55 - 65 - 20, 240 - 5 - 70) = min(180, 165) = 165.
    date->setGeometry(frame(w - 15 - t - 5, date->y(), t + 5, date->height()));
    // ... and never runs under the date.
    const double titleWidth = qMin(w - (iconX + iconSize.width()) - (t + 5) - 20, double(date->x() - 5 - title->x()));
    title->resize(qRound(titleWidth), title->height());

    if (notice.image.isEmpty()) {
        // The cell may be reused from a row whose image was still loading, so the loader's work
        // for this icon is cancelled before the fixed icon is set.
        ImageLoader::shared().cancel(icon);
        icon->setImage(KitImage::named(QStringLiteral("icon_bulletin")));
    }
    else
        ImageLoader::shared().setImage(icon, notice.image, _defaultImg);
    return cell;
}

void BulletinViewController::didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, false);
    // Rows of other sections or beyond the list are only deselected.
    if (!_notices || indexPath.section != 1 || indexPath.row >= _notices->size())
        return;
    const NoticeInfo& notice = _notices->at(indexPath.row);
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = notice.url;
    filter->mFlag = 17;
    filter->mKey = notice.title;
    // Recording the id here lets the list's next viewWillAppear show this title in the read grey.
    _helper->insertGonggaoId(notice.uid);
    if (ViewController* root = getMyViewController())
        root->showPage(this, new BulletinDetailViewController, filter);
}
