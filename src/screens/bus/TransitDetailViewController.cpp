/*
 * Builds a scrolling page for one transit route from setFilter: a header with title, duration and
 * station count, a start block, one block per walk or ride step, and an end block, stacked over a
 * background strip. Bus ride blocks are clickable. showRealBus looks the line up by name through
 * SearcherProvider, onPoiSearchResult takes the matching line's postcode as _busRid and starts a
 * map-kit bus-line search, and onProviderResponse opens RealBusViewController. _curStepIndex and
 * _busRid carry state across those three calls, so they rely on that order. The map button opens
 * MapViewController with the route, or goes back when getFromFlag() is 3.
 */
#include "screens/bus/TransitDetailViewController.h"

#include "app/ViewController.h"
#include "config/AppConfig.h"
#include "controls/UILabelEx.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitView.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/ViewTag.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapTransitRouteLine.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/TransitListViewController.h"
#include "search/SearcherInterface.h"
#include "util/Fonts.h"
#include "util/MExtens.h"
#include "util/Tools.h"

#include <QLabel>

namespace {

const QString failedText = QStringLiteral("没有搜索到相关信息！");
constexpr double rowHeight = 55;
constexpr double startBlockHeight = 105;
constexpr double rideBlockHeight = 175;
constexpr double headerHeight = 43;

// QRectF::toRect rounds each edge to the nearest integer, so fractional layout values become whole
// pixels.
QRect frameOf(double x, double y, double width, double height)
{
    return QRectF(x, y, width, height).toRect();
}

QString colorName(const QColor& color)
{
    // QColor::name drops alpha, so a fully transparent colour is written as the keyword; otherwise
    // it would render as opaque black.
    return color.alpha() == 0 ? QStringLiteral("transparent") : color.name();
}

// A label with insets (left, right), its background and text colours.
UILabelEx* insetLabel(const QRectF& frame, double left, double right, const QFont& font, const QColor& background,
    const QColor& text, const QString& content, QWidget* parent)
{
    auto* label = new UILabelEx(
        frameOf(frame.x(), frame.y(), frame.width(), frame.height()), QMarginsF(left, 0, right, 0), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Both colours go through one style sheet, so a later stylesheet call on the label would
    // replace both of them.
    label->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(colorName(background), colorName(text)));
    label->setText(content);
    return label;
}

// A stretchable badge image at the block's left edge, in its own width, and the text centred over it.
ImageView* badge(const QString& image, int leftCap, int topCap, double height, const QString& text, QWidget* parent)
{
    // The badge keeps the image's own width and takes the height given by the caller, so it lines
    // up with its block.
    const KitImage picture = KitImage::named(image).stretchableImage(leftCap, topCap);
    auto* view = new ImageView(picture, parent);
    view->setGeometry(frameOf(0, 0, picture.size().width(), height));
    // An empty text adds no label; the ride badge passes empty text and lays out its wrapped line
    // name itself.
    if (!text.isEmpty()) {
        auto* label = new QLabel(text, view);
        label->setGeometry(view->rect());
        label->setAlignment(Qt::AlignCenter);
        label->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 10));
        Tools::setTextColor(label, Qt::white);
    }
    return view;
}

} // namespace

TransitDetailViewController::TransitDetailViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

TransitDetailViewController::~TransitDetailViewController()
{
    // Detaches this controller as the searcher's delegate before the members are destroyed.
    if (_searcher)
        _searcher->setDelegate(nullptr);
}

void TransitDetailViewController::setFilter(const FilterObjPtr& filter, qint64 flag)
{
    Q_UNUSED(flag)
    if (!filter)
        return;
    // Without a route, viewDidLoad builds only the header, start and end blocks, with no steps.
    if (const auto* route = std::any_cast<std::shared_ptr<MapTransitRouteLine>>(&filter->mTag))
        _transitRouteLine = *route;
    // With fewer than two ends, both names stay empty, and the back title is just the arrow.
    if (const auto* ends = std::any_cast<QList<MapPoiInfo>>(&filter->mObjs); ends && ends->size() >= 2) {
        _startPoi = ends->at(0);
        _endPoi = ends->at(1);
    }
}

QString TransitDetailViewController::getBackTitle()
{
    return QStringLiteral("%1→%2").arg(_startPoi.name, _endPoi.name);
}

QWidget* TransitDetailViewController::getRightBarView()
{
    const KitImage image = KitImage::named(QStringLiteral("btn_showmap_normal"));
    auto* button = new KitButton(QRect(QPoint(0, 0), image.size()));
    button->setObjectName(QStringLiteral("showMapButton"));
    button->setBackgroundImage(image);
    connect(button, &QAbstractButton::clicked, this, &TransitDetailViewController::showMap);
    return button;
}

void TransitDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double W = getMyWidth();
    double H = getMyHeight();
    const QFont font = Fonts::fontWithName(QStringLiteral("Helvetica"), 14);
    const QColor itemBgColor = Qt::transparent;
    const QColor labelColor = Tools::colorWithHex(0x333333);

    // 1.
    if (MainScreen::height() != 568 && MainScreen::systemVersion() < 7)
        H -= getTopOffsetY();
    scrollView = new ScrollView(this);
    scrollView->setGeometry(frameOf(0, 0, W, H));
    scrollView->setBounces(true);
    QWidget* page = scrollView->contentView();

    // 2. The strip lies under the blocks.
    const KitImage stripImage = KitImage::named(QStringLiteral("bg_subway_img"));
    routeStrip = new QWidget(page);
    QPalette stripPalette = routeStrip->palette();
    // A pixmap brush tiles the image across the strip's whole geometry.
    stripPalette.setBrush(QPalette::Window, QBrush(stripImage.toPixmap()));
    routeStrip->setPalette(stripPalette);
    routeStrip->setAutoFillBackground(true);

    const MapTransitRouteLine* route = _transitRouteLine.get();
    const QList<MapTransitStepPtr> steps = route ? route->steps : QList<MapTransitStepPtr>();

    // 3.
    QString firstWalk;
    // A leading walk is shown inside the start block instead of in a block of its own; the loop
    // skips it for that reason.
    if (!steps.isEmpty() && steps.first() && steps.first()->stepType == MapTransitStep::Walking)
        firstWalk = QStringLiteral("步行%1米").arg(steps.first()->distance);

    // 4.
    const QRectF startFrame(5, 53, W - 10, startBlockHeight);
    QWidget* start
        = createStartStepView(startFrame, rowHeight, itemBgColor, font, labelColor, _startPoi.name, firstWalk);
    start->setParent(page);
    blocks.append(start);
    // y is the top of the next block and total grows into the content height. Example: start 105,
    // one ride 175, end 55, header 43 give total 115+175+55+43 = 388, a strip 331 tall and content
    // 398.
    double y = startFrame.y() + start->height();
    double total = start->height() + 10;

    // 5.
    const QString timeStr = route ? TransitListViewController::durationText(route->duration) : QStringLiteral("小于1");

    // 6.
    stationTotal = 0;
    bool afterRide = false;
    for (qsizetype k = 0; k < steps.size(); ++k) {
        const MapTransitStepPtr& step = steps.at(k);
        if (!step)
            continue;
        // Sums the stops of every step that has vehicle info, whatever its type, for the header's
        // station count.
        if (step->vehicleInfo)
            stationTotal += step->vehicleInfo->passStationNum;
        QWidget* block = nullptr;
        if (step->stepType == MapTransitStep::Walking) {
            // The first walk is already in the start block.
            if (k == 0)
                continue;
            // afterRide draws the change arrow only on a walk that directly follows a ride.
            block = createWalkView(QRectF(5, y, W - 10, rowHeight), rowHeight, font, labelColor,
                QStringLiteral("步行%1米").arg(step->distance), afterRide);
            afterRide = false;
        } else if (step->vehicleInfo) {
            const QString up = step->entrance ? step->entrance->title : QString();
            const QString down = step->exit ? step->exit->title : QString();
            KitButton* ride = createPassView(QRectF(5, y, W - 10, rideBlockHeight), itemBgColor, font, labelColor,
                rowHeight, step->vehicleInfo->title, up,
                QStringLiteral("坐%1站").arg(step->vehicleInfo->passStationNum), down);
            if (step->stepType == MapTransitStep::Bus) {
                // The tag is the step's index in the route's step list, not its block position,
                // because showRealBus indexes the steps with it.
                ViewTag::setTag(ride, k);
                connect(ride, &QAbstractButton::clicked, this, [this, ride] { showRealBus(ride); });
            } else {
                // Non-bus rides let clicks pass through, so only bus blocks react.
                ride->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
            block = ride;
            afterRide = true;
        }
        if (!block)
            continue;
        block->setParent(page);
        blocks.append(block);
        y += block->height();
        total += block->height();
    }

    // 7.
    QWidget* end = createStopStepView(QRectF(5, y, W - 10, rowHeight), itemBgColor, font, labelColor, _endPoi.name);
    end->setParent(page);
    blocks.append(end);
    total += end->height();
    // The header sits at the top above the start block; its returned height is added to total.
    total += addDestView(
        page, QRectF(10, 10, W - 20, headerHeight), route ? route->title : QString(), timeStr, QString(), stationTotal);

    // 8.
    routeStrip->setGeometry(
        frameOf(startFrame.x(), startFrame.y() + 2, stripImage.size().width(), total - startFrame.y() - 4));
    // Lowered so it lies behind the blocks that were added before it.
    routeStrip->lower();
    scrollView->setContentSize(QSizeF(scrollView->width(), total + 10));

    // 9.
    _searcher = std::make_unique<SearcherProvider>();
    _searcher->setDelegate(this);
}

QWidget* TransitDetailViewController::createStartStepView(const QRectF& frame, double labelHeight,
    const QColor& itemBgColor, const QFont& labelFont, const QColor& labelColor, const QString& startStation,
    const QString& startStepStr)
{
    Q_UNUSED(itemBgColor)
    Q_UNUSED(labelColor)
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("startBlock"));
    view->setGeometry(frameOf(frame.x(), frame.y(), frame.width(), frame.height()));
    ImageView* flag = badge(QStringLiteral("start_flag"), 20, 12, labelHeight, QStringLiteral("起点"), view);
    const KitImage arrow = KitImage::named(QStringLiteral("start_arrow"));
    auto* arrowView = new ImageView(arrow, view);
    // The arrow sits under the flag, beginning one label height down.
    arrowView->setGeometry(0, qRound(labelHeight), arrow.size().width(), arrow.size().height());
    const double x = flag->width();
    const double w = frame.width() - x;
    // The name row gets a grey background, while the walk row below it stays transparent.
    insetLabel(
        QRectF(x, 0, w, labelHeight), 6, 8, labelFont, Tools::colorWithHex(0xF4F4F4), Qt::black, startStation, view)
        ->setObjectName(QStringLiteral("startName"));
    insetLabel(QRectF(x, labelHeight, w, labelHeight), 6, 8, labelFont, Qt::transparent, Qt::black, startStepStr, view)
        ->setObjectName(QStringLiteral("startWalk"));
    return view;
}

QWidget* TransitDetailViewController::createWalkView(const QRectF& frame, double labelHeight, const QFont& labelFont,
    const QColor& labelColor, const QString& walkDest, bool isArrow)
{
    Q_UNUSED(labelColor)
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("walkBlock"));
    view->setGeometry(frameOf(frame.x(), frame.y(), frame.width(), frame.height()));
    const KitImage arrow = KitImage::named(QStringLiteral("change_arrow"));
    if (isArrow) {
        auto* arrowView = new ImageView(arrow, view);
        arrowView->setObjectName(QStringLiteral("changeArrow"));
        arrowView->setGeometry(0, 0, arrow.size().width(), arrow.size().height());
    }
    // The text starts after the arrow's width even when no arrow is drawn, so every walk text
    // lines up.
    const double x = arrow.size().width();
    insetLabel(
        QRectF(x, 0, frame.width() - x, labelHeight), 6, 8, labelFont, Qt::transparent, Qt::black, walkDest, view)
        ->setObjectName(QStringLiteral("walkText"));
    return view;
}

KitButton* TransitDetailViewController::createPassView(const QRectF& frame, const QColor& itemBgColor,
    const QFont& labelFont, const QColor& labelColor, double labelHeight, const QString& name, const QString& upStation,
    const QString& passDest, const QString& downStation)
{
    Q_UNUSED(labelColor)
    auto* button = new KitButton(frameOf(frame.x(), frame.y(), frame.width(), frame.height()));
    button->setObjectName(QStringLiteral("rideBlock"));
    ImageView* flag = badge(QStringLiteral("change_flag"), 20, 5, frame.height(), QString(), button);
    const double badgeWidth = flag->width();

    // The line's name on the badge, wrapped, as tall as it needs within the badge.
    const QFont small = Fonts::fontWithName(QStringLiteral("Helvetica"), 10);
    // Measures how tall the wrapped name needs to be inside the badge; qMax keeps the wrap width
    // at least 1. Example: a 40-wide badge wraps at 27.
    const QRect needed
        = QFontMetrics(small).boundingRect(QRect(0, 0, qMax(1, qRound(badgeWidth - 13)), qRound(frame.height() - 10)),
            Qt::TextWordWrap | Qt::TextWrapAnywhere, name);
    // Parented to the badge image, 5 from its top, so the name is drawn over the badge.
    auto* title = new UILabelEx(frameOf(0, 5, badgeWidth, needed.height()), QMarginsF(7, 0, 6, 0), flag);
    title->setObjectName(QStringLiteral("rideName"));
    title->setFont(small);
    title->setWordWrap(true);
    title->setTextFormat(Qt::PlainText);
    Tools::setTextColor(title, Qt::white);
    title->setText(name);

    auto* panel
        = new KitView(frameOf(badgeWidth, 0, frame.width() - badgeWidth, frame.height()), itemBgColor, 0, button);
    // The panel lets clicks through, so a press anywhere in the block reaches the button.
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    const double w = panel->width();
    // The three rows sit at y 5, 60 and 115; with a label height of 55, they fill the 175-high
    // block down to 170.
    createChangeStationView(QRectF(0, 5, w, labelHeight), labelFont, Qt::black, upStation, QStringLiteral("上车"))
        ->setParent(panel);
    insetLabel(
        QRectF(0, 60, w, labelHeight), 10, 8, labelFont, Tools::colorWithHex(0xD2E3AC), Qt::black, passDest, panel)
        ->setObjectName(QStringLiteral("passText"));
    createChangeStationView(QRectF(0, 115, w, labelHeight), labelFont, Qt::black, downStation, QStringLiteral("下车"))
        ->setParent(panel);
    return button;
}

QWidget* TransitDetailViewController::createChangeStationView(
    const QRectF& frame, const QFont& labelFont, const QColor& labelColor, const QString& text, const QString& mark)
{
    Q_UNUSED(labelColor)
    auto* row
        = new KitView(frameOf(frame.x(), frame.y(), frame.width(), frame.height()), Tools::colorWithHex(0xBED584));
    // The object name is chosen by comparing the mark text, so only the boarding mark gives the
    // boarding row name.
    row->setObjectName(mark == QStringLiteral("上车") ? QStringLiteral("boardingRow") : QStringLiteral("alightingRow"));
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QColor green = Tools::colorWithHex(0x006600);
    const double markWidth = 35;
    // The mark takes the rightmost 35 pixels, and the stop name fills the width left of it.
    QLabel* markLabel = insetLabel(QRectF(frame.width() - markWidth, 0, markWidth, frame.height()), 0, 0,
        Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 14), Qt::transparent, green, mark, row);
    markLabel->setObjectName(QStringLiteral("mark"));
    insetLabel(
        QRectF(0, 0, frame.width() - markWidth, frame.height()), 7, 8, labelFont, Qt::transparent, green, text, row)
        ->setObjectName(QStringLiteral("stopName"));
    return row;
}

QWidget* TransitDetailViewController::createStopStepView(const QRectF& frame, const QColor& itemBgColor,
    const QFont& labelFont, const QColor& labelColor, const QString& stopStation)
{
    Q_UNUSED(itemBgColor)
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("endBlock"));
    view->setGeometry(frameOf(frame.x(), frame.y(), frame.width(), frame.height()));
    ImageView* flag = badge(QStringLiteral("stop_background"), 20, 6, frame.height(), QStringLiteral("终点"), view);
    const double x = flag->width();
    insetLabel(QRectF(x, 0, frame.width() - x, frame.height()), 6, 8, labelFont, Tools::colorWithHex(0xEC8628),
        labelColor, stopStation, view)
        ->setObjectName(QStringLiteral("endName"));
    return view;
}

QString TransitDetailViewController::headerLine(const QString& timeStr, int passStationNum)
{
    // Example: timeStr "25" and 6 stations give "约25" plus the unit from minuteUnitAfter, then "
    // 共6站".
    return QStringLiteral("约%1%2  共%3站")
        .arg(timeStr, TransitListViewController::minuteUnitAfter(timeStr))
        .arg(passStationNum);
}

double TransitDetailViewController::addDestView(QWidget* parent, const QRectF& frame, const QString& title,
    const QString& timeStr, const QString& walkTime, int passStationNum)
{
    Q_UNUSED(walkTime)
    header = new QWidget(parent);
    header->setObjectName(QStringLiteral("header"));
    header->setGeometry(frameOf(frame.x(), frame.y(), frame.width(), frame.height()));
    auto* titleLabel = new QLabel(header);
    titleLabel->setObjectName(QStringLiteral("headerTitle"));
    titleLabel->setGeometry(frameOf(0, 0, frame.width(), 20));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 16));
    Tools::setTextColor(titleLabel, Tools::colorWithHex(0x458B00));
    titleLabel->setText(title);
    auto* line = new QLabel(header);
    line->setObjectName(QStringLiteral("headerLine"));
    line->setGeometry(frameOf(0, 21, frame.width(), 15));
    line->setTextFormat(Qt::PlainText);
    line->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 13));
    Tools::setTextColor(line, Tools::colorWithHex(0x666666));
    line->setText(headerLine(timeStr, passStationNum));
    return headerHeight;
}

void TransitDetailViewController::showMap()
{
    // When getFromFlag() is 3, the map is reached by going back instead of opening a new page.
    if (getFromFlag() == 3) {
        goBack();
        return;
    }
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = _transitRouteLine;
    filter->mObjs = QList<MapPoiInfo> { _startPoi, _endPoi };
    filter->mFlag = 6;
    filter->mKey = QStringLiteral("%1→%2").arg(_startPoi.name, _endPoi.name);
    if (ViewController* root = getMyViewController())
        root->showPage(this, new MapViewController, filter);
}

QString TransitDetailViewController::stationNameOf(const QString& nodeTitle)
{
    // Drops one trailing "站" unless it is the whole title; a lone "站" stays as it is.
    if (nodeTitle.size() > 1 && nodeTitle.endsWith(QStringLiteral("站")))
        return nodeTitle.chopped(1);
    return nodeTitle;
}

void TransitDetailViewController::showRealBus(KitButton* sender)
{
    // A missing route or a failed network check starts no search and shows no busy state.
    if (!sender || !_transitRouteLine || !checkNetStatus())
        return;
    const qint64 index = ViewTag::tag(sender);
    // The tag is checked against the step list again, so an out-of-range index does nothing.
    if (index < 0 || index >= _transitRouteLine->steps.size())
        return;
    const MapTransitStepPtr& step = _transitRouteLine->steps.at(index);
    if (!step || !step->vehicleInfo)
        return;
    showProgress(QStringLiteral("正在搜索中..."));
    _curStepIndex = int(index);
    // Cleared so that a rid from an earlier lookup is not sent with this line.
    _busRid.clear();
    // Searches by the line's URL-encoded title; the result arrives in onPoiSearchResult.
    _searcher->searchPoiByKeyword(4, SearcherProvider::LineByName, MExtens::URLEncoding(step->vehicleInfo->title));
}

void TransitDetailViewController::onPoiSearchResult(
    qint64 requestCode, qint64 responseCode, const QList<MapPoiInfo>& result)
{
    Q_UNUSED(requestCode)
    if (!_transitRouteLine || _curStepIndex < 0 || _curStepIndex >= _transitRouteLine->steps.size()) {
        hideProgress();
        return;
    }
    const MapTransitStepPtr step = _transitRouteLine->steps.at(_curStepIndex);
    const QString lineUid = step && step->vehicleInfo ? step->vehicleInfo->uid : QString();
    // Only on response code 0, the first line whose uid matches the step's vehicle uid supplies
    // _busRid; otherwise it stays empty.
    if (responseCode == 0) {
        for (const MapPoiInfo& line : result) {
            if (line.uid == lineUid) {
                _busRid = line.postcode;
                break;
            }
        }
    }
    // Whatever the bus-data server said, the line's details come from the map kit; the busy state stays.
    lineSearcher = createMKSearcher();
    // A refused search sends no callback, so the busy state and failure dialog are handled here.
    if (!lineSearcher->busLineSearch(0, AppConfig::text(QStringLiteral("city/name")), lineUid)) {
        hideProgress();
        showDialog(failedText);
    }
}

void TransitDetailViewController::onProviderResponse(
    const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    Q_UNUSED(task)
    hideProgress();
    // A result of any other type counts as a failure, just like code 1.
    const auto* line = std::any_cast<std::shared_ptr<MapBusLineResult>>(&result);
    if (responseCode == 1 || !line || !*line) {
        showDialog(failedText);
        return;
    }
    QString boarding;
    if (_transitRouteLine && _curStepIndex >= 0 && _curStepIndex < _transitRouteLine->steps.size()) {
        const MapTransitStepPtr& step = _transitRouteLine->steps.at(_curStepIndex);
        // The boarding name is the entrance title without its trailing "站", or stays empty.
        if (step && step->entrance && !step->entrance->title.isEmpty())
            boarding = stationNameOf(step->entrance->title);
    }
    auto filter = std::make_shared<FilterObj>();
    filter->mTag = *line;
    filter->mFlag = 6;
    filter->mKey = boarding;
    // mObjs is set only when the postcode lookup found a match.
    if (!_busRid.isEmpty())
        filter->mObjs = _busRid;
    if (ViewController* root = getMyViewController())
        root->showPage(this, new RealBusViewController, filter);
}
