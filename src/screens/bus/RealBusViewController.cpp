/*
 * Builds the real-time bus line screen. It has a vertical strip of the line's stations, with the
 * last station at the top and station 0 at the bottom. A stop line sits under the chosen station,
 * and right of it a bus column draws up to three approaching buses. A destination bar at the foot
 * shows the line's two ends, its first and last times and a reverse button. setFilter supplies the
 * line, the chosen station and the reverse id before viewDidLoad builds the views, and the tracker
 * polls only between viewDidAppear and viewWillDisappear. Each tracker answer becomes pop-up texts
 * on a serial queue and bus views on the main thread, and a generation counter drops views for
 * answers that are out of date.
 */
#include "screens/bus/RealBusViewController.h"

#include "config/AppConfig.h"
#include "data/UserInfo.h"
#include "app/ViewController.h"
#include "controls/TSPopoverTextProgress.h"
#include "controls/UIValueView.h"
#include "data/AlarmInfo.h"
#include "data/SummaryInfo.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/DispatchQueue.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/LongPressGestureRecognizer.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/TapGestureRecognizer.h"
#include "screens/account/LoginViewController.h"
#include "platform/kit/UnclippedView.h"
#include "platform/kit/ViewTag.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "screens/bus/MapViewController.h"
#include "search/BDSearcher.h"
#include "store/FavoriteProvider.h"
#include "util/Fonts.h"
#include "util/MExtens.h"
#include "util/Tools.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMutexLocker>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <cfloat>

namespace {

// Station views are tagged index + 10000 and their backgrounds index + 20000. A station's button
// carries the bare index, which changeStation and the alarm read back as the station number.
constexpr int kStationViewTag = 10000;
constexpr int kStationBgTag = 20000;
// The bus icon and its label both carry index + 100, so busTouched recovers the bus's place from
// either one.
constexpr int kBusTag = 100;
// The bus column holds three buses side by side, each a third of its width.
constexpr int busPlaces = 3;
constexpr int kDestDirectionTag = 1000;
constexpr int kDestTimesTag = 2000;
constexpr int kAlarmAnimationMs = 300;
// How far a bus icon may stand above the bus column (a bus at the station has its icon's bottom
// at the column's top, just under the stop line).
constexpr int kBusColumnOverflow = 64;
// The summary strip's height: it lies over the scroll view's foot, so the strip's content ends
// that much higher (the scroll view's bottom inset).
constexpr int kSummaryHeight = 25;

// The page name, used both to begin and to end the analytics page log.
const char* const kPageName = "公交功能详情";

// Each value is rounded on its own, e.g. (0.4, 10.6, 2.4, 20.2) gives (0, 11, 2, 20).
QRect frameOf(double x, double y, double width, double height)
{
    // A hairline of half a point still shows as one pixel.
    return QRect(qRound(x), qRound(y), width > 0 && width < 1 ? 1 : qRound(width),
        height > 0 && height < 1 ? 1 : qRound(height));
}

// Gives "#rrggbb", the form the direction label's rich-text spans take.
QString colorName(quint32 hex)
{
    return Tools::colorWithHex(hex).name();
}

} // namespace

RealBusViewController::RealBusViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

RealBusViewController::~RealBusViewController()
{
    // Joins the serial queue first: no block of it runs against a screen being torn down.
    queue.reset();
    // After this the tracker keeps no pointer to the screen.
    if (busTracker)
        busTracker->setDelegate(nullptr);
    // The pop-up and its dimming view live in the window, not in this screen: they go with it.
    delete popText;
}

// ---- Page parameters and title bar ----

void RealBusViewController::setFilter(const FilterObjPtr& filter, qint64 flag)
{
    Q_UNUSED(flag)
    if (!filter)
        return;
    // Only a line pointer in mTag is taken; any other type leaves busLineResult as it was.
    if (const auto* line = std::any_cast<std::shared_ptr<MapBusLineResult>>(&filter->mTag))
        busLineResult = *line;
    // A null key means no station was chosen, and addAllStationView then selects the last station.
    curStation = filter->mKey;
    // The reverse search's id; while it stays null, showReverseBus does nothing.
    if (const auto* rid = std::any_cast<QString>(&filter->mObjs))
        busRid = *rid;
    if (ViewController* root = getMyViewController(); root && busLineResult)
        root->setSummaryBusUid(busLineResult->uid);
}

QString RealBusViewController::getBackTitle()
{
    if (!busLineResult)
        return QString();
    const QString& name = busLineResult->busLineName;
    // The name up to its first "(", e.g. "12路(A-B)" gives "12路"; a name without one is kept whole.
    const qsizetype open = name.indexOf(QLatin1Char('('));
    return open < 0 ? name : name.left(open);
}

QWidget* RealBusViewController::getRightBarView()
{
    const KitImage mapImg = KitImage::named(QStringLiteral("btn_showmap_normal"));
    const KitImage favoriteImg = KitImage::named(QStringLiteral("btn_favorite_normal"));
    const QSize m = mapImg.size();
    const QSize f = favoriteImg.size();

    auto* rightView = new QWidget;
    rightView->setAttribute(Qt::WA_TranslucentBackground);
    // Wide enough for both images with a 5-point gap between them, and as high as the map image.
    rightView->setGeometry(0, 0, m.width() + f.width() + 5, m.height());

    auto* mapBtn = new KitButton(QRect(0, 0, m.width(), m.height()), rightView);
    mapBtn->setBackgroundImage(mapImg);
    connect(mapBtn, &KitButton::clicked, this, [this, mapBtn] { showMap(mapBtn); });

    favoriteBtn = new KitButton(
        frameOf(m.width() + 5, (m.height() - f.height()) / 2.0, f.width(), f.height()), rightView);
    favoriteBtn->setBackgroundImage(favoriteImg);
    connect(favoriteBtn, &KitButton::clicked, this, [this] { doFavorite(favoriteBtn); });
    refreshFavoriteButton();
    return rightView;
}

// ---- Life cycle ----

void RealBusViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();

    busInfoStrings.reserve(6);
    queue = std::make_unique<DispatchQueue>(QStringLiteral("com.marlix.rtd"));
    // An empty, not null, station until addAllStationView sets the selected title.
    setMCurrentStation(QStringLiteral(""));

    // The bar comes first because the scroll view's height is taken from the bar's top.
    busDestView = createBusDestView();
    busDestView->setParent(this);
    busDestView->show();

    const double W = getMyWidth();
    const double Hs = busDestView->geometry().y();
    scrollView = new ScrollView(this);
    scrollView->setGeometry(frameOf(0, 0, W, Hs));
    scrollView->setBounces(false);
    scrollView->setScrollEnabled(true);
    scrollView->setShowsHorizontalScrollIndicator(false);
    {
        QPalette palette = scrollView->palette();
        palette.setBrush(QPalette::Window, QBrush(KitImage::named(QStringLiteral("bg_realbus_page_img")).toPixmap()));
        scrollView->setPalette(palette);
        scrollView->setAutoFillBackground(true);
    }
    scrollView->show();

    // Every station row is as high as the normal background image.
    stationNormalBgImg = KitImage::named(QStringLiteral("bg_station")).stretchableImage(50, 29);
    stationSelectedBgImg = KitImage::named(QStringLiteral("bg_station_selected")).stretchableImage(50, 29);
    stationNormalColor = Tools::colorWithHex(0x649A0D);
    stationSelectedColor = Qt::white;
    stationAlarmView = new ImageView(KitImage::named(QStringLiteral("icon_alarm")), this);
    stationAlarmView->hide();
    ViewTag::setTag(stationAlarmView, -1);
    buslineArrowImg = KitImage::named(QStringLiteral("bg_busline_arrow")).stretchableImage(3, 6);
    stationHeight = stationNormalBgImg.size().height();

    // h2 is half the width. t is the stop line's top under the topmost station (index n - 1):
    // placeStopLine gives the same (n - (n - 1)) * s - 24. For example, stationHeight 60 gives t =
    // 36.
    const double h2 = scrollView->width() / 2.0;
    const double t = stationHeight - 24;
    QWidget* content = scrollView->contentView();
    stopLineView = new QWidget(content);
    // From 2 left of the centre to 2 past the right edge, 5 high.
    stopLineView->setGeometry(frameOf(h2 - 2, t, h2 + 4, 5));
    stopLineView->setAutoFillBackground(true);
    {
        QPalette palette = stopLineView->palette();
        palette.setColor(QPalette::Window, Tools::colorWithHex(0x9BB811));
        stopLineView->setPalette(palette);
    }
    stationContainerView = new QWidget(content);
    // The left half; its height is set per line in addAllStationView.
    stationContainerView->setGeometry(frameOf(0, 0, h2, Hs));
    realBusContainerView = new UnclippedView(QMargins(0, kBusColumnOverflow, 0, 0), content);
    // A first frame only; placeRealBusContainer sets the column's real top and height once a
    // station is chosen.
    realBusContainerView->setFrame(QRectF(h2, t, h2, Hs - t));
    // The bus column lies over the stop line's right part; the stop line stays visible through it.
    realBusContainerView->raise();

    summaryLabel = new QLabel(this);
    // At the scroll area's foot, over it.
    summaryLabel->setGeometry(frameOf(0, Hs - kSummaryHeight, W, kSummaryHeight));
    summaryLabel->setAutoFillBackground(true);
    {
        QPalette palette = summaryLabel->palette();
        palette.setColor(QPalette::Window, Tools::colorWithHex(0xF4F4F4, 0.6));
        palette.setColor(QPalette::WindowText, Tools::colorWithHex(0x999999));
        summaryLabel->setPalette(palette);
    }
    summaryLabel->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 14));
    summaryLabel->setAlignment(Qt::AlignCenter);
    summaryLabel->hide();

    // The note over a greyed bus column, in the summary strip's look, at the column's top.
    outOfDateLabel = new QLabel(QStringLiteral("实时信息已过期"), this);
    // The right half of the screen's top, 20 high, above the bus column.
    outOfDateLabel->setGeometry(frameOf(W / 2, 0, W / 2, 20));
    outOfDateLabel->setAutoFillBackground(true);
    {
        QPalette palette = outOfDateLabel->palette();
        palette.setColor(QPalette::Window, Tools::colorWithHex(0xF4F4F4, 0.8));
        palette.setColor(QPalette::WindowText, Tools::colorWithHex(0x999999));
        outOfDateLabel->setPalette(palette);
    }
    outOfDateLabel->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 12));
    outOfDateLabel->setAlignment(Qt::AlignCenter);
    outOfDateLabel->hide();

    // -1 means no station is waiting for an alarm answer.
    alarmIndex = -1;
    busTracker = std::make_unique<RealbusTrackProvider>();
    busTracker->setDelegate(this);
    if (const auto user = getUserInfo())
        busTracker->setGuid(user->guid);

    // Both calls read busLineResult from setFilter, and addAllStationView also needs busTracker,
    // so they run after the tracker is made.
    setDestData();
    addAllStationView();

    favoriteProvider = std::make_unique<FavoriteProvider>();
    // False when there is no line.
    isInFavorite = busLineResult && favoriteProvider->isInFavoriteByUid(busLineResult->uid, FavoriteProvider::Buslines);
    refreshFavoriteButton();
}

void RealBusViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(QString::fromUtf8(kPageName));
}

void RealBusViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // No line and an empty station list both count 0, so busLineResult is non-null below.
    if (stationCount() == 0) {
        // A line without stations has no station to watch: nothing is asked.
        showDialog(QStringLiteral("没有搜索到相关信息！"));
        return;
    }
    // Polling runs only while the screen is visible; viewWillDisappear stops it.
    busTracker->startTrackBusline();
    if (ViewController* root = getMyViewController())
        root->setSummaryBusUid(busLineResult->uid);
}

void RealBusViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    busTracker->stopTrackBusline();
    if (ViewController* root = getMyViewController())
        root->setSummaryBusUid(QString());
    AnalyticsClient::endLogPageView(QString::fromUtf8(kPageName));
}

// ---- Station strip ----

int RealBusViewController::stationCount() const
{
    return busLineResult ? int(busLineResult->busStations.size()) : 0;
}

QString RealBusViewController::stationTitle(int index) const
{
    // at() needs a valid index; each caller passes one below stationCount().
    return busLineResult->busStations.at(index).title;
}

QString RealBusViewController::stationIdOf(const QString& title)
{
    // The tracker's station id is the lowercase MD5 hex of the title; onFinishAlarmReceive and the
    // alarm info compare against the same id.
    return MExtens::MD5(title).toLower();
}

void RealBusViewController::addAllStationView()
{
    const int n = stationCount();
    const double s = stationHeight;
    QRect strip = stationContainerView->geometry();
    // e.g. 12 stations of height 60 give a 720-high strip.
    strip.setHeight(qRound(n * s));
    stationContainerView->setGeometry(strip);

    selectedIndex = -1;
    if (n == 0) {
        // With no stations, the tracker gets the line's uid (or an empty one) and an empty station
        // id.
        busTracker->setBusUid(busLineResult ? busLineResult->uid : QString());
        busTracker->setStationUid(QString());
        return;
    }
    // With no chosen station the last one is taken, e.g. n = 12 selects index 11.
    if (curStation.isNull()) {
        selectedIndex = n - 1;
        curStation = stationTitle(n - 1);
    }

    double y = 0;
    for (int i = n - 1; i >= 0; --i) {
        const QString title = stationTitle(i);
        // From the line's end down: of two stations with the key's title the one nearer the end wins.
        if (selectedIndex == -1 && !curStation.isNull() && title == curStation)
            selectedIndex = i;
        if (i == selectedIndex) {
            setMCurrentStation(title);
            // Each added view returns its height, which moves y down to the next row.
            y += addStationView(stationContainerView, y, stationSelectedBgImg, stationSelectedColor, title, i);
        } else {
            y += addStationView(stationContainerView, y, stationNormalBgImg, stationNormalColor, title, i);
        }
    }

    // The key matched no title: the last station is marked, and resetStation places the stop line,
    // sets curStation and sets the tracker's station.
    if (selectedIndex == -1) {
        resetStation(n - 1);
        setMCurrentStation(stationTitle(n - 1));
    } else {
        placeStopLine(selectedIndex);
    }
    placeRealBusContainer();

    // The summary strip covers the scroll view's foot: the content reaches below the strip by its
    // height, so the first station and its stop line can always be scrolled clear of it.
    const double contentHeight = stationContainerView->height() + kSummaryHeight;
    scrollView->setContentSize(QSizeF(scrollView->width(), contentHeight));
    // Scrolls the selected station to the top, since its y is s * (n - 1 - selected). With n = 12,
    // s = 60 and selected 3 the offset is 480. If the content height is 745 and the view 500 high,
    // then 745 - 480 < 500 clamps it to 245, which puts the content's foot at the view's foot.
    double offset = s * (n - 1 - selectedIndex);
    if (contentHeight - offset < scrollView->height())
        offset = contentHeight - scrollView->height();
    scrollView->setContentOffset(QPointF(0, offset), false);

    // busLineResult is non-null here, since n > 0.
    busTracker->setBusUid(busLineResult->uid);
    busTracker->setStationUid(stationIdOf(curStation));
}

QSizeF RealBusViewController::getParamWidth(
    const QWidget* view, const QSizeF& stationSize, double alarmImgWidth, const KitImage& bgImg)
{
    // item is the text width + 4; total adds 21 and the alarm icon's width. The total is capped at
    // the view width - 7 and raised to the background image's width, with item following it.
    // Example: text 80, no icon, image 120 wide: item 84, total 105, which is raised to 120 with
    // item 99. The pair returns as (total, item).
    double item = stationSize.width() + 4;
    double total = item + 21 + alarmImgWidth;
    if (total > view->width() - 7) {
        total = view->width() - 7;
        item = total - 21 - alarmImgWidth;
    } else if (total < bgImg.size().width()) {
        total = bgImg.size().width();
        item = total - 21 - alarmImgWidth;
    }
    return QSizeF(total, item);
}

double RealBusViewController::addStationView(
    QWidget* view, double offsetY, const KitImage& bgImg, const QColor& textColor, const QString& name, int index)
{
    const QFont font = Fonts::fontWithName(QStringLiteral("Helvetica"), 14);
    const QSizeF nameSize(QFontMetricsF(font).horizontalAdvance(name), 25);
    // Two sizes are kept, without and with room for the alarm icon; UIValueView stores both so
    // setAlarmView can switch between them.
    const QSizeF plain = getParamWidth(view, nameSize, 0, bgImg);
    const QSizeF widened = getParamWidth(view, nameSize, stationAlarmView->width(), bgImg);
    const double h = bgImg.size().height();
    const double V = view->width();

    auto* stationView = new UIValueView(QRect(), view);
    // Right-aligned in the strip: x = strip width - station width.
    stationView->setGeometry(frameOf(V - plain.width(), offsetY, plain.width(), h));
    stationView->setOrigFrame(QRectF(V - plain.width(), offsetY, plain.width(), h));
    stationView->setOrigItemWidth(plain.height());
    stationView->setExpFrame(QRectF(V - widened.width(), offsetY, widened.width(), h));
    stationView->setExpItemWidth(widened.height());

    auto* background = new ImageView(bgImg, stationView);
    background->setGeometry(frameOf(0, 0, plain.width(), h));
    ViewTag::setTag(background, index + kStationBgTag);

    auto* button = new KitButton(frameOf(3, 24, plain.height(), 25), stationView);
    button->setTitleEdgeInsets(QMargins(2, 0, 2, 0));
    button->setTitle(name);
    button->setTitleColor(textColor, KitButton::Normal);
    button->setTitleColor(Qt::gray, KitButton::Highlighted);
    button->setTitleFont(font);
    ViewTag::setTag(button, index);
    connect(button, &KitButton::clicked, this, [this, button] { changeStation(button); });
    // A press of half a second opens the alarm dialog.
    auto* longPress = new LongPressGestureRecognizer(button, [this](GestureRecognizer* r) { onStationLongPressed(r); });
    longPress->setMinimumPressDuration(0.5);

    // The hidden icon is placed next to station 0's button, without moving it into that station's
    // view.
    if (index == 0) {
        const QSize icon = stationAlarmView->size();
        stationAlarmView->setGeometry(frameOf(button->x() + button->width(),
            button->y() + (button->height() - icon.height()) / 2.0, icon.width(), icon.height()));
    }

    ViewTag::setTag(stationView, index + kStationViewTag);
    stationView->show();
    return h;
}

void RealBusViewController::placeStopLine(int index)
{
    QRect line = stopLineView->geometry();
    line.moveTop(qRound((stationCount() - index) * stationHeight - 24));
    stopLineView->setGeometry(line);
}

void RealBusViewController::placeRealBusContainer()
{
    QRectF column = realBusContainerView->frame();
    // The column starts at the stop line's bottom and ends at the strip's bottom.
    const double top = stopLineView->geometry().y() + stopLineView->geometry().height();
    const double bottom = stationContainerView->geometry().y() + stationContainerView->geometry().height();
    column.setTop(top);
    column.setHeight(bottom - top);
    realBusContainerView->setFrame(column);
}

void RealBusViewController::resetStation(int index)
{
    // The station marked before goes back to the normal look first.
    if (selectedIndex != -1)
        changeStationView(selectedIndex, stationNormalBgImg, stationNormalColor);
    changeStationView(index, stationSelectedBgImg, stationSelectedColor);
    selectedIndex = index;
    placeStopLine(index);
    // The buses belonged to the previous station; the generation bump also drops their pending
    // views.
    removeRealbusView();
    placeRealBusContainer();
    curStation = stationTitle(index);
    // The tracker follows the new station's id.
    busTracker->setStationUid(stationIdOf(curStation));
}

void RealBusViewController::changeStationView(int index, const KitImage& bgImg, const QColor& textColor)
{
    // A station view missing from the strip changes nothing.
    QWidget* stationView = ViewTag::viewWithTag(stationContainerView, index + kStationViewTag);
    if (!stationView)
        return;
    if (auto* background = qobject_cast<ImageView*>(ViewTag::viewWithTag(stationView, index + kStationBgTag)))
        background->setImage(bgImg);
    if (auto* button = qobject_cast<KitButton*>(ViewTag::viewWithTag(stationView, index)))
        button->setTitleColor(textColor, KitButton::Normal);
}

void RealBusViewController::changeStation(KitButton* button)
{
    logEvent("PRAXO_ANALYTICS_REALBUS_CLICK_CHANGE_BUSLINE");
    // The button's tag is its station's index.
    const int index = int(ViewTag::tag(button));
    if (index == selectedIndex)
        return;
    setMCurrentStation(button->title());
    resetStation(index);
    // Tracking is started again for the new station at once.
    busTracker->startTrackBusline();
}

void RealBusViewController::removeAllStationView()
{
    // The alarm icon is not one of the strip's views: it leaves with its station's view but stays
    // the screen's; the rebuilt strip carries no mark.
    stationAlarmView->hide();
    stationAlarmView->setParent(this);
    ViewTag::setTag(stationAlarmView, -1);
    // Every direct child of the strip is deleted; the alarm icon was moved to the screen just
    // before, so it is not among them.
    for (QWidget* view : stationContainerView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete view;
}

// ---- Buses ----

void RealBusViewController::removeRealbusView()
{
    // Any main-thread block carrying an older generation now returns without drawing.
    ++busViewsGeneration;
    realBusContainerView->removeAllSubviews();
}

void RealBusViewController::onRealBusTrackFailed(int failedInRow)
{
    // The buses of the last good answer stay, but no longer pass for current.
    if (failedInRow >= RealbusTrackProvider::staleAfterFailures)
        setBusesOutOfDate(true);
}

void RealBusViewController::setBusesOutOfDate(bool outOfDate)
{
    // Without a change nothing happens, so repeated failures don't install a new effect each poll.
    if (outOfDate == busesOutOfDate || !realBusContainerView)
        return;
    busesOutOfDate = outOfDate;
    if (outOfDate) {
        // Installing a graphics effect hands it to the widget, and setting nullptr later deletes
        // it.
        auto* grey = new QGraphicsOpacityEffect;
        grey->setOpacity(0.35);
        realBusContainerView->setGraphicsEffect(grey);
        outOfDateLabel->show();
        outOfDateLabel->raise();
    } else {
        realBusContainerView->setGraphicsEffect(nullptr);
        outOfDateLabel->hide();
    }
}

void RealBusViewController::onRealBusTrackResult(const RealbusResult& result)
{
    // A good answer first lifts the grey and the note.
    setBusesOutOfDate(false);
    removeRealbusView();
    const QList<BusInfo> buss = result.buss;
    const qsizetype count = buss.size();
    // One third of the column per bus, e.g. a 150-wide column gives 50.
    const double itemWidth = realBusContainerView->frame().width() / busPlaces;
    // Taken after removeRealbusView's bump, so this answer's views carry the generation now
    // current.
    const quint64 generation = busViewsGeneration;

    queue->async([this, buss, count, itemWidth, generation] {
        // The texts are rebuilt for each answer; an empty answer leaves the list empty, and
        // busTouched then shows nothing.
        busInfoStrings.clear();
        if (count < 1)
            return;
        // Read under the mutex, since this block runs on the queue, not on the main thread.
        const QString station = mCurrentStation();
        for (qsizetype i = 0; i < count; ++i) {
            const BusInfo& bus = buss.at(i);
            const QString distance = Tools::formatKmStr(bus.distance);
            // One text per bus, in the answer's order; busTouched reads it by the bus's place.
            busInfoStrings.append(QStringLiteral("距 %1 站\n还有%2\n预计%3分钟到达")
                                      .arg(station, distance, QString::number(bus.cost)));
            // A bus beyond the column's places would stand right of its edge, where nothing of it
            // shows: it keeps its pop-up text but gets no views (an answer may list thousands).
            if (i >= busPlaces)
                continue;
            // A cost of 0 shows "马上到达" instead of the minutes.
            const QString dest = bus.cost != 0
                ? QStringLiteral("距%1\n约%2分钟").arg(distance, QString::number(bus.cost))
                : QStringLiteral("距%1\n马上到达").arg(distance);
            const QString busIcon = i == 0 ? QStringLiteral("first_bus")
                : i == 1                   ? QStringLiteral("second_bus")
                                           : QStringLiteral("third_bus");
            const double ratio = bus.scale;
            const int index = int(i);
            // Widgets are built on the main thread; the block only carries plain values.
            DispatchQueue::asyncMain(this, [this, itemWidth, ratio, index, busIcon, dest, generation] {
                if (generation != busViewsGeneration)
                    return; // the column was cleared since this answer came
                addRealBus(realBusContainerView, itemWidth, ratio, index, buslineArrowImg, busIcon, dest);
            });
        }
    });
}

void RealBusViewController::addRealBus(UnclippedView* view, double itemWidth, double itemRatio, int itemIndex,
    const KitImage& arrowImg, const QString& busIcon, const QString& dest)
{
    const KitImage icon = KitImage::named(busIcon);
    const QSizeF iconSize = icon.size();
    const double columnHeight = view->frame().height();
    // gap is the icon's top: the column height × scale minus the icon's height. For example,
    // height 400, scale 0.5 and icon 40 give gap 160: the arrow runs 0–160, the icon 160–200 and
    // the label 200–220.
    const double gap = columnHeight * itemRatio - iconSize.height();
    const double x0 = itemIndex * itemWidth;

    // With no room above the icon there is no arrow.
    if (gap > 0) {
        auto* arrow = new ImageView(arrowImg);
        const double arrowWidth = arrowImg.size().width();
        view->addSubview(arrow, QRectF(x0 + (itemWidth - arrowWidth) / 2, 0, arrowWidth, gap));
    }

    auto* iconView = new ImageView(icon);
    ViewTag::setTag(iconView, itemIndex + kBusTag);
    view->addSubview(
        iconView, QRectF(x0 + (itemWidth - iconSize.width()) / 2, gap, iconSize.width(), iconSize.height()));
    new TapGestureRecognizer(iconView, [this](GestureRecognizer* r) { busTouched(r); });

    auto* label = new QLabel(dest);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setFont(Fonts::systemFontOfSize(8));
    QPalette palette = label->palette();
    // The nearest bus's text is red; the others are black.
    palette.setColor(QPalette::WindowText, itemIndex == 0 ? QColor(Qt::red) : QColor(Qt::black));
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    ViewTag::setTag(label, itemIndex + kBusTag);
    view->addSubview(label, QRectF(x0 + 2, gap + iconSize.height(), itemWidth - 4, 20));
    new TapGestureRecognizer(label, [this](GestureRecognizer* r) { busTouched(r); });
}

void RealBusViewController::busTouched(GestureRecognizer* recognizer)
{
    logEvent("PRAXO_ANALYTICS_REALBUS_CLICK_PRESS_STATION");
    const qint64 index = ViewTag::tag(recognizer->view()) - kBusTag;
    // The list is read on the same serial queue that rebuilds it, so a read never falls inside a
    // rebuild.
    queue->async([this, index] {
        // The list may have been emptied by a newer answer: nothing to show then.
        if (quint64(index) >= quint64(busInfoStrings.size()))
            return;
        const QString text = busInfoStrings.at(index);
        DispatchQueue::asyncMain(this, [this, text] { showBusPopup(text); });
    });
}

void RealBusViewController::showBusPopup(const QString& text)
{
    const double W = getMyWidth();
    const QFontMetricsF metrics(Fonts::systemFontOfSize(28));
    // The text's height, wrapped at 28 points within W - 8.
    const QRectF textRect = metrics.boundingRect(QRectF(0, 0, W - 8, 900), Qt::TextWordWrap, text);
    // e.g. a screen 600 high and text 100 high give y = 262 and a pop-up 124 high.
    const double y = (height() - textRect.height() + 24) / 2;
    // Only one pop-up at a time: the previous one is deleted first.
    delete popText;
    popText = new TSPopoverTextProgress(frameOf(0, y, W, textRect.height() + 24));
    popText->indicatorLabel()->setText(text);
    popText->show();
}

// ---- Destination bar and summary ----

QWidget* RealBusViewController::createBusDestView()
{
    const double W = getMyWidth();
    const double H = getMyHeight();
    const KitImage reverseImg = KitImage::named(QStringLiteral("btn_reverse_normal"));
    const QSize r = reverseImg.size();
    // The bar is as high as the reverse button plus 10, leaving 5 above and below it.
    const double b = r.height() + 10;

    auto* bar = new QWidget;
    bar->setGeometry(frameOf(0, H - b, W, b));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Tools::colorWithHex(0xF4F4F4));
    bar->setPalette(palette);

    auto* line = new QWidget(bar);
    // A 0.5 height becomes 1 pixel through frameOf.
    line->setGeometry(frameOf(0, 0, W, 0.5));
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, Tools::colorWithHex(0xADADAD));
    line->setPalette(linePalette);

    auto* reverseBtn = new KitButton(frameOf(W - r.width() - 10, 5, r.width(), r.height()), bar);
    reverseBtn->setBackgroundImage(reverseImg, KitButton::Normal);
    reverseBtn->setBackgroundImage(KitImage::named(QStringLiteral("btn_reverse_pressed")), KitButton::Highlighted);
    connect(reverseBtn, &KitButton::clicked, this, [this, reverseBtn] { showReverseBus(reverseBtn); });
    const double x = reverseBtn->x();

    auto* direction = new QLabel(bar);
    // Both labels run from x = 10 to the reverse button's left edge.
    direction->setGeometry(frameOf(10, 6, x - 10, 20));
    direction->setAttribute(Qt::WA_TranslucentBackground);
    direction->setFont(Fonts::boldSystemFontOfSize(16));
    direction->setTextFormat(Qt::RichText);
    QPalette directionPalette = direction->palette();
    directionPalette.setColor(QPalette::WindowText, QColor(236, 134, 40));
    direction->setPalette(directionPalette);
    ViewTag::setTag(direction, kDestDirectionTag);

    auto* times = new QLabel(bar);
    // bottom() + 1 is the direction label's foot (26); the times label starts 2 above it, at 24.
    times->setGeometry(frameOf(10, direction->geometry().bottom() + 1 - 2, x - 10, 20));
    times->setAttribute(Qt::WA_TranslucentBackground);
    times->setFont(Fonts::systemFontOfSize(14));
    QPalette timesPalette = times->palette();
    timesPalette.setColor(QPalette::WindowText, Tools::colorWithHex(0x666666));
    times->setPalette(timesPalette);
    ViewTag::setTag(times, kDestTimesTag);
    return bar;
}

void RealBusViewController::setDestData()
{
    auto* direction = qobject_cast<QLabel*>(ViewTag::viewWithTag(busDestView, kDestDirectionTag));
    auto* times = qobject_cast<QLabel*>(ViewTag::viewWithTag(busDestView, kDestTimesTag));
    if (!direction || !times)
        return;
    const int n = stationCount();
    // With no stations both labels are emptied.
    if (n == 0) {
        direction->clear();
        times->clear();
        return;
    }
    // The first title in green, the arrow after it in light grey, the rest in the label's colour.
    direction->setText(QStringLiteral("<span style=\"color:%1\">%2</span><span style=\"color:%3\">→</span>%4")
                           .arg(colorName(0x458B00), stationTitle(0).toHtmlEscaped(), QColor(Qt::lightGray).name(),
                               stationTitle(n - 1).toHtmlEscaped()));
    // The line's first and last departure times.
    times->setText(QStringLiteral("首班: %1   末班: %2").arg(busLineResult->startTime, busLineResult->endTime));
}

void RealBusViewController::onSummaryReceive(const SummaryInfo& summary)
{
    if (!summaryLabel)
        return;
    // A count of 0 hides the strip.
    if (summary.busAccessNum != 0) {
        summaryLabel->setText(QStringLiteral("10分钟内共有%1用户正在关注此线路").arg(summary.busAccessNum));
        summaryLabel->show();
        summaryLabel->raise();
    } else {
        summaryLabel->hide();
    }
}

// ---- Arrival alarm ----

void RealBusViewController::onStationLongPressed(GestureRecognizer* recognizer)
{
    logEvent("PRAXO_ANALYTICS_REALBUS_CLICK_LONGPRESS_STATION");
    // The callback comes for each state of the press: the event is logged each time, but the
    // dialog only opens on Began.
    if (recognizer->state() != GestureRecognizer::Began)
        return;
    const auto user = getUserInfo();
    // Without a login the rider is told and the login screen opens; no station is remembered.
    if (!user || !user->isLogin) {
        showDialog(QStringLiteral("请登录后，再设置到站提醒！"));
        if (ViewController* root = getMyViewController())
            root->showPage(this, new LoginViewController);
        return;
    }
    // The pressed button's station, kept until the dialog's answer.
    alarmIndex = int(ViewTag::tag(recognizer->view()));
    showDialog(QStringLiteral("线路：%1\n站点：%2").arg(busLineResult->busLineName, stationTitle(alarmIndex)), true,
        this, QStringLiteral("设置提醒"), QStringLiteral("取消设置"));
}

void RealBusViewController::willDismissWithButtonIndex(AlertView* alertView, qint64 buttonIndex)
{
    // Goes on only when the dismissed button is the alert's cancel button index and the remembered
    // station is still on the strip.
    if (buttonIndex != alertView->cancelButtonIndex() || alarmIndex == -1 || alarmIndex >= stationCount())
        return;
    // The icon's tag names the station marked now (-1 if none); that one narrows while the new one
    // widens.
    animateAlarmViews(int(ViewTag::tag(stationAlarmView)), alarmIndex);

    auto info = std::make_shared<AlarmInfo>();
    info->busUid = busLineResult->uid;
    info->busName = busLineResult->busLineName;
    info->stationUid = stationIdOf(stationTitle(alarmIndex));
    info->stationName = stationTitle(alarmIndex);
    if (ViewController* root = getMyViewController())
        root->setBusAlarmInfo(info);
}

void RealBusViewController::animateAlarmViews(int narrowIndex, int widenIndex)
{
    // The group belongs to this screen and deletes itself once it stops.
    auto* group = new QParallelAnimationGroup(this);
    auto animate = [group](QWidget* view, const QRect& end) {
        auto* animation = new QPropertyAnimation(view, "geometry", group);
        animation->setDuration(kAlarmAnimationMs);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setStartValue(view->geometry());
        animation->setEndValue(end);
        group->addAnimation(animation);
    };
    // setAlarmView sets the end state at once; the animations then run from the old frames to it.
    auto collect = [this, &animate](int index, bool isAlarm) {
        auto* stationView = qobject_cast<UIValueView*>(
            ViewTag::viewWithTag(stationContainerView, index + kStationViewTag));
        if (!stationView)
            return;
        QWidget* background = ViewTag::viewWithTag(stationView, index + kStationBgTag);
        QWidget* button = ViewTag::viewWithTag(stationView, index);
        const QRect oldView = stationView->geometry();
        // The old frames are taken before setAlarmView moves the views.
        const QRect oldBackground = background ? background->geometry() : QRect();
        const QRect oldButton = button ? button->geometry() : QRect();
        setAlarmView(index, isAlarm);
        const QRect newView = stationView->geometry();
        // Put back to the old frame, so the animation starts where the view was.
        stationView->setGeometry(oldView);
        animate(stationView, newView);
        if (background) {
            const QRect newBackground = background->geometry();
            background->setGeometry(oldBackground);
            animate(background, newBackground);
        }
        if (button) {
            const QRect newButton = button->geometry();
            button->setGeometry(oldButton);
            animate(button, newButton);
        }
    };
    // -1 means no station on that side.
    if (narrowIndex != -1)
        collect(narrowIndex, false);
    if (widenIndex != -1)
        collect(widenIndex, true);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void RealBusViewController::setAlarmView(int index, bool isAlarm)
{
    auto* stationView
        = qobject_cast<UIValueView*>(ViewTag::viewWithTag(stationContainerView, index + kStationViewTag));
    if (!stationView)
        return;
    // With an alarm the station takes its widened frame, which has room for the icon.
    const QRectF frame = isAlarm ? stationView->expFrame() : stationView->origFrame();
    const double itemWidth = isAlarm ? stationView->expItemWidth() : stationView->origItemWidth();
    stationView->setGeometry(frame.toRect());
    QWidget* background = ViewTag::viewWithTag(stationView, index + kStationBgTag);
    if (background)
        background->setGeometry(frameOf(background->x(), background->y(), frame.width(), background->height()));
    QWidget* button = ViewTag::viewWithTag(stationView, index);
    if (button)
        button->setGeometry(frameOf(button->x(), button->y(), itemWidth, button->height()));

    // The icon first returns to the screen, so it leaves whichever station held it.
    stationAlarmView->hide();
    stationAlarmView->setParent(this);
    if (isAlarm && button) {
        const QSize icon = stationAlarmView->size();
        // The tag records which station now carries the mark.
        ViewTag::setTag(stationAlarmView, index);
        stationAlarmView->setParent(stationView);
        stationAlarmView->setGeometry(frameOf(button->x() + button->width(),
            button->y() + (button->height() - icon.height()) / 2.0, icon.width(), icon.height()));
        stationAlarmView->show();
    } else {
        ViewTag::setTag(stationAlarmView, -1);
    }
}

void RealBusViewController::onFinishAlarmReceive(const QString& busUid, const QString& stationUid)
{
    // The icon's tag is the station that carries the mark; alarmIndex may since have moved to a
    // station whose dialog was answered with "取消设置".
    const int marked = stationAlarmView ? int(ViewTag::tag(stationAlarmView)) : -1;
    // When no station is marked, the notice is ignored.
    if (marked < 0 || marked >= stationCount())
        return;
    // Both the line's uid and the marked station's id must match.
    if (busUid != busLineResult->uid || stationUid != stationIdOf(stationTitle(marked)))
        return;
    // Only narrows: the mark goes and the icon's tag returns to -1.
    animateAlarmViews(marked, -1);
    alarmIndex = -1;
}

// ---- Favourite line ----

void RealBusViewController::refreshFavoriteButton()
{
    if (!favoriteBtn)
        return;
    favoriteBtn->setBackgroundImage(KitImage::named(isInFavorite ? QStringLiteral("btn_favorite_yes_normal")
                                                                 : QStringLiteral("btn_favorite_normal")),
        KitButton::Normal);
}

void RealBusViewController::doFavorite(KitButton* button)
{
    Q_UNUSED(button)
    if (!busLineResult)
        return;
    if (isInFavorite) {
        logEvent("PRAXO_ANALYTICS_REALBUS_CLICK_DELETE_COLLECTION");
        // When the delete fails and nothing is reported as unsaved, no dialog shows and the star
        // stays filled.
        if (favoriteProvider->deleteFavoriteByUid(busLineResult->uid, FavoriteProvider::Buslines)) {
            isInFavorite = false;
            refreshFavoriteButton();
            showDialog(QStringLiteral("已取消收藏线路！"));
        } else if (favoriteProvider->lastChangeUnsaved()) {
            showDialog(QStringLiteral("取消收藏线路失败！"));
        }
        return;
    }
    logEvent("PRAXO_ANALYTICS_REALBUS_CLICK_COLLECTION");
    PoiInfo line;
    line.name = busLineResult->busLineName;
    line.uid = busLineResult->uid;
    // The reverse id is stored in the favourite's postcode field.
    line.postcode = busRid;
    if (favoriteProvider->insertBDFavorite(line, FavoriteProvider::Buslines)) {
        isInFavorite = true;
        refreshFavoriteButton();
        showDialog(QStringLiteral("已成功收藏线路！"));
    } else if (favoriteProvider->lastChangeUnsaved()) {
        // Not saved (a full disk): the star stays as it was and the rider is told.
        showDialog(QStringLiteral("收藏线路失败！"));
    }
}

// ---- Opposite direction ----

void RealBusViewController::showReverseBus(KitButton* button)
{
    Q_UNUSED(button)
    if (!checkNetStatus() || busRid.isNull())
        return;
    // Polling stops and the old buses go while the search runs.
    busTracker->stopTrackBusline();
    removeRealbusView();
    showProgress(QStringLiteral("正在搜索中..."));
    auto searcher = createMKSearcher();
    if (!searcher->busLineSearch(0, AppConfig::text(QStringLiteral("city/name")), busRid)) {
        // Refused at once: no answer will come to hide the indicator, which would block every touch.
        hideProgress();
        showDialog(QStringLiteral("没有搜索到相关信息！"));
    }
}

void RealBusViewController::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    Q_UNUSED(task)
    hideProgress();
    const auto* line = std::any_cast<std::shared_ptr<MapBusLineResult>>(&result);
    if (responseCode != 0 || !line || !*line) {
        showDialog(QStringLiteral("没有搜索到相关信息！"));
        return;
    }
    // The old line's uid becomes the reverse id, so a second press searches back for the line
    // shown before.
    busRid = busLineResult ? busLineResult->uid : QString();
    busLineResult = *line;
    if (ViewController* root = getMyViewController())
        root->setSummaryBusUid(busLineResult->uid);
    // curStation keeps the old title, so the rebuilt strip selects the same-named station of the
    // new line, or else its last station.
    removeAllStationView();
    setDestData();
    addAllStationView();
    // The star shows the line now on screen.
    isInFavorite = favoriteProvider->isInFavoriteByUid(busLineResult->uid, FavoriteProvider::Buslines);
    refreshFavoriteButton();
    busTracker->startTrackBusline();
}

// ---- Map ----

void RealBusViewController::showMap(KitButton* button)
{
    Q_UNUSED(button)
    logEvent("PRAXO_ANALYTICS_REALBUS_CLICK_MAP");
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = busLineResult;
    filter->mFlag = getMyViewPosition();
    filter->mKey = busLineResult ? busLineResult->busLineName : QString();
    // The chosen station's title goes along in mObjs.
    filter->mObjs = curStation;
    if (ViewController* root = getMyViewController())
        root->showPage(this, new MapViewController, filter);
}

// ---- Properties ----

QString RealBusViewController::mCurrentStation() const
{
    // The queue's blocks read this name too, hence the mutex for both get and set.
    QMutexLocker lock(&currentStationLock);
    return currentStation;
}

void RealBusViewController::setMCurrentStation(const QString& name)
{
    QMutexLocker lock(&currentStationLock);
    currentStation = name;
}

QStringList RealBusViewController::mBusInfoStringArrarys() const
{
    return busInfoStrings;
}

void RealBusViewController::logEvent(const char* eventId)
{
    AnalyticsClient::event(QString::fromLatin1(eventId));
}
