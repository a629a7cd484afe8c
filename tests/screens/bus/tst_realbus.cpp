#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "data/UserInfo.h"
#include "app/ViewController.h"
#include "controls/TSPopoverTextProgress.h"
#include "controls/UIValueView.h"
#include "data/AlarmInfo.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/DispatchQueue.h"
#include "platform/kit/DragHandoff.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/UnclippedView.h"
#include "platform/kit/ViewTag.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "platform/mapkit/MapCityData.h"
#include "screens/bus/MapViewController.h"
#include "screens/bus/RealBusViewController.h"
#include "platform/kit/KitWindow.h"
#include "store/FavoriteProvider.h"

#include <QLabel>
#include <QtTest>

namespace {

std::shared_ptr<MapBusLineResult> lineOf(const QStringList& titles, const QString& uid = QStringLiteral("line-a"))
{
    auto line = std::make_shared<MapBusLineResult>();
    line->busLineName = QStringLiteral("113路(北站-南塔)");
    line->uid = uid;
    line->startTime = QStringLiteral("05:30");
    line->endTime = QStringLiteral("21:30");
    for (int i = 0; i < titles.size(); ++i)
        line->busStations.append({ titles.at(i), QString(), { 41.7 + i * 0.01, 123.4 } });
    return line;
}

QStringList numberedTitles(int count)
{
    QStringList titles;
    for (int i = 0; i < count; ++i)
        titles << QStringLiteral("站%1").arg(i);
    return titles;
}

BusInfo busAt(int distance, int cost, double scale)
{
    BusInfo bus;
    bus.distance = distance;
    bus.cost = cost;
    bus.scale = scale;
    return bus;
}

// Lets the serial queue finish and the views it handed back be drawn.
void drain(RealBusViewController* screen)
{
    screen->getQueue()->sync();
    QCoreApplication::processEvents();
}

QList<QLabel*> busLabels(RealBusViewController* screen)
{
    QList<QLabel*> labels;
    for (QWidget* view : screen->getRealBusContainerView()->subviews())
        if (auto* label = qobject_cast<QLabel*>(view))
            labels << label;
    return labels;
}

KitButton* nameButton(RealBusViewController* screen, int index)
{
    QWidget* station = ViewTag::viewWithTag(screen->getStationContainerView(), index + 10000);
    return qobject_cast<KitButton*>(ViewTag::viewWithTag(station, index));
}

AlertView* lastAlert()
{
    const auto alerts = AlertView::visibleAlerts();
    return alerts.isEmpty() ? nullptr : alerts.last();
}

} // namespace

class TestRealBus : public QObject {
    Q_OBJECT

    std::unique_ptr<RootHarness> harness;
    FixedReachability online { 1 };
    LoopbackHttpServer server;

    RealBusViewController* open(const std::shared_ptr<MapBusLineResult>& line, const QString& key = QString(),
        const QString& rid = QStringLiteral("line-b"))
    {
        auto filter = std::make_shared<FilterObj>();
        filter->mTag = line;
        filter->mKey = key;
        filter->mObjs = rid;
        auto* screen = new RealBusViewController;
        harness->root()->showPage(harness->top(), screen, filter);
        harness->settle();
        return screen;
    }

private Q_SLOTS:
    void init()
    {
        Reachability::setShared(&online);
        harness = std::make_unique<RootHarness>();
        harness->home.writeConfig(("[servers]\nbusDataBase=" + server.baseUrl() + "\n").toUtf8());
        server.setReply({ 200, R"({"status":200,"lines":[{"uid":"line-a","list":[]}]})" });
        server.requests.clear();
    }
    void cleanup()
    {
        for (AlertView* alert : AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(1, false);
        harness.reset();
        Reachability::setShared(nullptr);
    }

    // The strip: which station is chosen, where the stop line, the bus column and the scroll offset
    // stand, and which station id the poller asks for.
    void strip_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("selected");
        QTest::addColumn<double>("offset");

        const QStringList twelve = numberedTitles(12);
        QStringList twice = twelve;
        twice[3] = twice[8] = QStringLiteral("市府广场");
        // The scroll view is 454 high (504 less the 50-point bar); the strip 12 x 60 = 720, and its
        // content reaches 25 further, below the summary strip.
        QTest::newRow("no key: the last station, at the top") << twelve << QString() << 11 << 0.0;
        QTest::newRow("key of a middle station") << twelve << QStringLiteral("站8") << 8 << 180.0;
        QTest::newRow("key low in the strip: offset stops at its end")
            << twelve << QStringLiteral("站6") << 6 << 266.0 + 25;
        QTest::newRow("key found twice: nearer the end") << twice << QStringLiteral("市府广场") << 8 << 180.0;
        QTest::newRow("key not found: the last station") << twelve << QStringLiteral("无此站") << 11 << 0.0;
        QTest::newRow("case differs: not found")
            << QStringList { "a", "B", "c" } << QStringLiteral("b") << 2 << 180.0 + 25 - 454;
        QTest::newRow("low station: offset stops at the strip's end")
            << twelve << QStringLiteral("站0") << 0 << 720.0 + 25 - 454;
        QTest::newRow("short strip: negative offset")
            << numberedTitles(3) << QStringLiteral("站1") << 1 << 180.0 + 25 - 454;
    }
    void strip()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, key);
        QFETCH(int, selected);
        QFETCH(double, offset);

        RealBusViewController* screen = open(lineOf(titles), key);
        const int n = int(titles.size());
        const double s = screen->getStationHeight();
        QCOMPARE(s, 60.0);
        QCOMPARE(screen->getSelectedIndex(), selected);
        QCOMPARE(screen->getCurStation(), titles.at(selected));
        QCOMPARE(screen->mCurrentStation(), titles.at(selected));
        QCOMPARE(screen->getStationContainerView()->height(), int(n * s));
        QCOMPARE(screen->getStopLineView()->geometry(), QRect(158, int((n - selected) * s - 24), 164, 5));
        const QRectF column = screen->getRealBusContainerView()->frame();
        QCOMPARE(column.top(), (n - selected) * s - 19);
        QCOMPARE(column.bottom(), n * s);
        QCOMPARE(screen->getScrollView()->contentOffset().y(), offset);
        QCOMPARE(screen->getBusTracker()->getStationUid(), RealBusViewController::stationIdOf(titles.at(selected)));

        // The last station at the top, station 0 at the bottom; only the chosen one is white.
        for (int i = 0; i < n; ++i) {
            QWidget* view = ViewTag::viewWithTag(screen->getStationContainerView(), i + 10000);
            QVERIFY(view);
            QCOMPARE(view->y(), int((n - 1 - i) * s));
            QCOMPARE(view->geometry().right() + 1, 160);
            QCOMPARE(nameButton(screen, i)->titleColor(), i == selected ? QColor(Qt::white) : QColor(0x649A0D));
        }

        // At the scroll's end the first station and its stop line lie above the summary strip.
        ScrollView* scroll = screen->getScrollView();
        scroll->setContentOffset(QPointF(0, scroll->contentSize().height() - scroll->height()));
        QWidget* lowest = ViewTag::viewWithTag(screen->getStationContainerView(), 10000);
        const int summaryTop = screen->getSummaryLabel()->geometry().top();
        QCOMPARE(screen->getSummaryLabel()->geometry().bottom() + 1, screen->getBusDestView()->y());
        QVERIFY(lowest->mapTo(screen, QPoint(0, lowest->height())).y() <= summaryTop);
        if (selected == 0)
            QVERIFY(screen->getStopLineView()->mapTo(screen, QPoint(0, 5)).y() <= summaryTop);
    }

    void titleBarAndDestinationBar()
    {
        auto line = lineOf({ "北站", "市府广场", "南塔" });
        RealBusViewController* screen = open(line);
        QCOMPARE(screen->getBackTitle(), QStringLiteral("113路"));
        line->busLineName = QStringLiteral("环线");
        QCOMPARE(screen->getBackTitle(), QStringLiteral("环线"));

        QWidget* bar = screen->getBusDestView();
        QCOMPARE(bar->geometry(), QRect(0, 454, 320, 50));
        auto* direction = qobject_cast<QLabel*>(ViewTag::viewWithTag(bar, 1000));
        auto* times = qobject_cast<QLabel*>(ViewTag::viewWithTag(bar, 2000));
        QVERIFY(direction->text().contains(QStringLiteral("北站")));
        QVERIFY(direction->text().indexOf(QStringLiteral("→")) < direction->text().indexOf(QStringLiteral("南塔")));
        QCOMPARE(times->text(), QStringLiteral("首班: 05:30   末班: 21:30"));
    }

    // Each bus: icon, arrow when there is room, label text and colour; its pop-up text by index.
    void busTexts()
    {
        RealBusViewController* screen = open(lineOf(numberedTitles(12)), QStringLiteral("站6"));
        RealbusResult result;
        result.uid = QStringLiteral("line-a");
        result.buss = { busAt(1000, 5, 0.5), busAt(1001, 0, 0.0), busAt(2560, 9, 0.9), busAt(4000, 14, 1.0) };
        screen->onRealBusTrackResult(result);
        drain(screen);

        // Bus 3 would stand beyond the column's right edge: it gets no views, only its pop-up text.
        const QList<QLabel*> labels = busLabels(screen);
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels.at(0)->text(), QStringLiteral("距1000米\n约5分钟"));
        QCOMPARE(labels.at(1)->text(), QStringLiteral("距1.0公里\n马上到达"));
        QCOMPARE(labels.at(2)->text(), QStringLiteral("距2.6公里\n约9分钟"));
        QCOMPARE(labels.at(0)->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(labels.at(1)->palette().color(QPalette::WindowText), QColor(Qt::black));

        UnclippedView* column = screen->getRealBusContainerView();
        const double w = column->frame().width() / 3;
        const double hv = column->frame().height();
        int arrows = 0;
        for (QWidget* view : column->subviews()) {
            auto* image = qobject_cast<ImageView*>(view);
            if (!image || ViewTag::tag(image) != 0)
                continue;
            ++arrows;
            QCOMPARE(column->frameOf(image).top(), 0.0);
        }
        QCOMPARE(arrows, 2); // bus 1 stands at the station: no arrow
        // Bus 1's icon has its bottom at the column's top; bus 2's lies in the column's last third.
        QWidget* icon1 = nullptr;
        QWidget* icon2 = nullptr;
        for (QWidget* view : column->subviews()) {
            if (qobject_cast<ImageView*>(view) && ViewTag::tag(view) == 101)
                icon1 = view;
            if (qobject_cast<ImageView*>(view) && ViewTag::tag(view) == 102)
                icon2 = view;
            QVERIFY(column->frameOf(view).right() <= 3 * w + 1);
        }
        QVERIFY(icon1 && icon2);
        QCOMPARE(column->frameOf(icon1).bottom(), 0.0);
        QVERIFY(icon1->isVisible());
        QVERIFY(column->frameOf(icon2).left() >= 2 * w - 1);
        QVERIFY(qAbs(column->frameOf(icon2).bottom() - hv * 0.9) <= 1);
        QCOMPARE(qobject_cast<ImageView*>(icon2)->image().size(), KitImage::named("third_bus").size());

        const QStringList popups = screen->mBusInfoStringArrarys();
        QCOMPARE(popups.size(), 4);
        QCOMPARE(popups.at(1), QStringLiteral("距 站6 站\n还有1.0公里\n预计0分钟到达"));

        // Tapping bus 0 shows its text; an empty answer clears the column and the texts.
        ScreenProbe::tap(labels.at(0));
        drain(screen);
        QVERIFY(screen->mPopText());
        QCOMPARE(screen->mPopText()->indicatorLabel()->text(), QStringLiteral("距 站6 站\n还有1000米\n预计5分钟到达"));

        screen->onRealBusTrackResult(RealbusResult());
        drain(screen);
        QVERIFY(busLabels(screen).isEmpty());
        QVERIFY(screen->mBusInfoStringArrarys().isEmpty());
    }

    // Bus views of an answer that were still on their way when a station tap cleared the column
    // never appear: they would show the old station's buses at the new one.
    void staleBusViewsAfterStationChange()
    {
        RealBusViewController* screen = open(lineOf(numberedTitles(12)), QStringLiteral("站6"));
        RealbusResult result;
        result.buss = { busAt(800, 3, 0.5), busAt(1800, 7, 0.8) };
        screen->onRealBusTrackResult(result);
        screen->getQueue()->sync(); // the views are queued for the main thread, not yet drawn
        nameButton(screen, 3)->click();
        QCoreApplication::processEvents();
        QCOMPARE(screen->getSelectedIndex(), 3);
        QVERIFY(screen->getRealBusContainerView()->subviews().isEmpty());
    }

    // When the answers keep failing, the buses of the last good answer stay but are marked out of
    // date (greyed, with a note); the next good answer removes the mark.
    void failedPollsMarkTheBusesOutOfDate()
    {
        const QByteArray good = R"({"status":200,"lines":[{"uid":"line-a",)"
                                R"("list":[{"busId":"b1","cost":3,"distance":800,"scale":0.5}]}]})";
        server.setReply({ 200, good });
        RealBusViewController* screen = open(lineOf(numberedTitles(12)), QStringLiteral("站6"));
        RealbusTrackProvider* tracker = screen->getBusTracker();
        tracker->setTrackInterval(30);
        tracker->stopTrackBusline();
        tracker->startTrackBusline();
        QTRY_COMPARE(busLabels(screen).size(), 1);
        QVERIFY(!screen->isBusColumnOutOfDate());
        QVERIFY(!screen->getOutOfDateLabel()->isVisible());

        // Two failures in a row are not yet enough.
        screen->onRealBusTrackFailed(RealbusTrackProvider::staleAfterFailures - 1);
        QVERIFY(!screen->isBusColumnOutOfDate());

        LoopbackHttpServer::Reply drop;
        drop.drop = true;
        server.setReply(drop);
        QTRY_VERIFY(screen->isBusColumnOutOfDate());
        QVERIFY(screen->getOutOfDateLabel()->isVisible());
        QCOMPARE(screen->getOutOfDateLabel()->text(), QStringLiteral("实时信息已过期"));
        QVERIFY(screen->getRealBusContainerView()->graphicsEffect());
        QCOMPARE(busLabels(screen).size(), 1); // still shown, as out of date

        server.setReply({ 200, good });
        QTRY_VERIFY(!screen->isBusColumnOutOfDate());
        QVERIFY(!screen->getOutOfDateLabel()->isVisible());
        QVERIFY(!screen->getRealBusContainerView()->graphicsEffect());
        QTRY_COMPARE(busLabels(screen).size(), 1);
    }

    // The bus pop-up and its dimming view live in the window; they go when the screen goes.
    void popupGoesWithTheScreen()
    {
        RealBusViewController* screen = open(lineOf(numberedTitles(6)), QStringLiteral("站3"));
        RealbusResult result;
        result.buss = { busAt(800, 3, 0.5) };
        screen->onRealBusTrackResult(result);
        drain(screen);
        ScreenProbe::tap(busLabels(screen).at(0));
        drain(screen);
        QPointer<TSPopoverTextProgress> popup = screen->mPopText();
        QVERIFY(popup);
        QPointer<QWidget> overlay = popup->overlayView();
        QVERIFY(overlay);
        QVERIFY(!screen->isAncestorOf(popup));
        QPointer<RealBusViewController> gone = screen;
        screen->navigationController()->popViewControllerAnimated(false);
        harness->settle();
        QTRY_VERIFY(!gone);
        QVERIFY(!popup);
        QVERIFY(!overlay);
    }

    // A tap on another station asks the server at once for it; a tap on the chosen one asks nothing.
    void stationTapAsksAtOnce()
    {
        // Requests of earlier cases may still reach the shared server: count this line's only.
        auto asked = [this](const QString& station) {
            const QByteArray wanted = "lid=line-tap&sid=" + RealBusViewController::stationIdOf(station).toLatin1();
            return std::count_if(server.requests.begin(), server.requests.end(),
                [&](const LoopbackHttpServer::Request& r) { return r.target.contains(wanted); });
        };
        RealBusViewController* screen
            = open(lineOf(numberedTitles(12), QStringLiteral("line-tap")), QStringLiteral("站6"));
        QTRY_COMPARE(asked("站6"), 1); // on appearing
        nameButton(screen, 6)->click();
        QTest::qWait(200);
        QCOMPARE(asked("站6"), 1);
        nameButton(screen, 2)->click();
        QTRY_COMPARE(asked("站2"), 1);
        QCOMPARE(screen->mCurrentStation(), QStringLiteral("站2"));
    }

    // A drag that begins on a station name scrolls the strip, quick or slow, and neither chooses
    // the station nor opens the alarm dialog; a press held still first is a long press and keeps
    // the pointer. A tap afterwards still chooses a station.
    void dragOnStationName_data()
    {
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("quick drag") << 10 << 0 << true;
        QTest::newRow("slow drag, longer than a long press") << 150 << 0 << true;
        QTest::newRow("held still, then moved: a long press") << 10 << 700 << false;
    }
    void dragOnStationName()
    {
        QFETCH(int, stepMs);
        QFETCH(int, holdMs);
        QFETCH(bool, scrolls);
        ScreenProbe::logIn(QStringLiteral("13800000000"));
        harness->root()->Notification(QVariant());
        RealBusViewController* screen = open(lineOf(numberedTitles(12)));
        QCOMPARE(screen->getScrollView()->contentOffset(), QPointF(0, 0));
        KitButton* name = nameButton(screen, 9);
        QSignalSpy clicks(name, &KitButton::clicked);

        ScreenProbe::drag(name, QPoint(0, -100), 5, stepMs, holdMs);
        QTest::qWait(250); // the drag settles
        QCOMPARE(clicks.size(), 0);
        QVERIFY(!name->isDown());
        QCOMPARE(screen->getSelectedIndex(), 11);
        if (scrolls) {
            // The strip follows the pointer from where the drag was handed over.
            QVERIFY2(screen->getScrollView()->contentOffset().y() >= 100 - 2 * DragHandoff::handoffDistance,
                qPrintable(QString::number(screen->getScrollView()->contentOffset().y())));
            QVERIFY(!lastAlert());
        } else {
            QCOMPARE(screen->getScrollView()->contentOffset(), QPointF(0, 0));
            QVERIFY(lastAlert());
            QCOMPARE(lastAlert()->message(), QStringLiteral("线路：113路(北站-南塔)\n站点：站9"));
            lastAlert()->dismissWithClickedButtonIndex(1, false);
        }

        QTest::mouseClick(nameButton(screen, 8), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(screen->getSelectedIndex(), 8);
    }

    // The wheel and the touchpad scroll the strip, from over a station name too, within its ends.
    void wheelScrollsTheStrip()
    {
        RealBusViewController* screen = open(lineOf(numberedTitles(12)));
        ScrollView* strip = screen->getScrollView();
        ScreenProbe::wheel(nameButton(screen, 10), QPoint(0, -120));
        QCOMPARE(strip->contentOffset(), QPointF(0, 48));
        ScreenProbe::wheel(nameButton(screen, 10), QPoint(0, -24), QPoint(0, -30), Qt::ScrollUpdate);
        QCOMPARE(strip->contentOffset(), QPointF(0, 78));
        for (int turn = 0; turn < 10; ++turn)
            ScreenProbe::wheel(strip, QPoint(0, -120));
        // The end: the strip's 720 and the 25 below the summary strip, less the view's 454.
        QCOMPARE(strip->contentOffset(), QPointF(0, 720 + 25 - 454));
        ScreenProbe::wheel(strip, QPoint(0, 240));
        QCOMPARE(strip->contentOffset(), QPointF(0, 720 + 25 - 454 - 96));
    }

    void favouriteToggle()
    {
        RealBusViewController* screen = open(lineOf(numberedTitles(4)), QString(), QStringLiteral("line-b"));
        FavoriteProvider store;
        QVERIFY(!screen->getIsInFavorite());
        screen->getFavoriteBtn()->click();
        QVERIFY(screen->getIsInFavorite());
        const auto list = store.getFavorites(FavoriteProvider::Buslines);
        QCOMPARE(list->size(), 1);
        QCOMPARE(list->first().uid, QStringLiteral("line-a"));
        QCOMPARE(list->first().postcode, QStringLiteral("line-b"));
        QCOMPARE(list->first().name, QStringLiteral("113路(北站-南塔)"));

        // A screen opened anew reads the state; the toggle removes the line again.
        harness->root()->goBack();
        harness->settle();
        RealBusViewController* again = open(lineOf(numberedTitles(4)));
        QVERIFY(again->getIsInFavorite());
        again->getFavoriteBtn()->click();
        QVERIFY(!again->getIsInFavorite());
        QVERIFY(store.getFavorites(FavoriteProvider::Buslines)->isEmpty());
    }

    // A star that cannot be saved (here the user defaults' lock cannot be taken: a folder in its
    // place) tells the rider so, and the line stays unstarred, on screen and in the store.
    void favouriteNotSavedIsTold()
    {
        RealBusViewController* screen = open(lineOf(numberedTitles(4)));
        FavoriteProvider store;
        const QString lock = qEnvironmentVariable("VELTO_HOME") + QStringLiteral("/UserDefaults.ini.edit-lock");
        QFile::remove(lock); // the lock file of an earlier change
        QVERIFY(QDir().mkdir(lock));
        screen->getFavoriteBtn()->click();
        QVERIFY(!screen->getIsInFavorite());
        QVERIFY(!store.getFavorites(FavoriteProvider::Buslines).value_or(QList<PoiInfo>()).size());
        QCOMPARE(ScreenProbe::toastTexts(harness->window()), QStringList { QStringLiteral("收藏线路失败！") });

        QVERIFY(QDir().rmdir(lock));
        screen->getFavoriteBtn()->click();
        QVERIFY(screen->getIsInFavorite());
        QCOMPARE(store.getFavorites(FavoriteProvider::Buslines)->size(), 1);
    }

    void alarmNeedsLogin()
    {
        RealBusViewController* screen = open(lineOf(numberedTitles(5)));
        ScreenProbe::longPress(nameButton(screen, 2));
        QVERIFY(!lastAlert());
        QVERIFY(!harness->root()->getBusAlarmInfo());
    }

    // Setting the alarm moves the one icon; a dialog answered "取消设置" moves nothing, and the end of
    // the alarm still finds the icon at the station that carries it.
    void alarmMarkFollowsTheAlarm()
    {
        ScreenProbe::logIn(QStringLiteral("13800000000"));
        harness->root()->Notification(QVariant());
        RealBusViewController* screen = open(lineOf(numberedTitles(5)));

        ScreenProbe::longPress(nameButton(screen, 2));
        AlertView* alert = lastAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("线路：113路(北站-南塔)\n站点：站2"));
        QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("设置提醒"));
        QCOMPARE(alert->buttonTitleAtIndex(1), QStringLiteral("取消设置"));
        alert->dismissWithClickedButtonIndex(0, false);
        ImageView* icon = screen->getStationAlarmView();
        QCOMPARE(ViewTag::tag(icon), 2);
        QCOMPARE(icon->parentWidget(), ViewTag::viewWithTag(screen->getStationContainerView(), 10002));
        auto* widened = qobject_cast<UIValueView*>(icon->parentWidget());
        QTRY_COMPARE(widened->geometry(), widened->expFrame().toRect());
        QCOMPARE(harness->root()->getBusAlarmInfo()->stationUid, RealBusViewController::stationIdOf("站2"));
        QCOMPARE(harness->root()->getBusAlarmInfo()->stationName, QStringLiteral("站2"));

        ScreenProbe::longPress(nameButton(screen, 4));
        lastAlert()->dismissWithClickedButtonIndex(0, false);
        QCOMPARE(ViewTag::tag(icon), 4);
        QTRY_COMPARE(widened->geometry(), widened->origFrame().toRect());

        ScreenProbe::longPress(nameButton(screen, 1));
        lastAlert()->dismissWithClickedButtonIndex(1, false);
        QCOMPARE(ViewTag::tag(icon), 4);
        QCOMPARE(harness->root()->getBusAlarmInfo()->stationName, QStringLiteral("站4"));

        screen->onFinishAlarmReceive(QStringLiteral("other-line"), RealBusViewController::stationIdOf("站4"));
        QCOMPARE(ViewTag::tag(icon), 4);
        harness->root()->doFinishAlarmTrack(QStringLiteral("line-a"), RealBusViewController::stationIdOf("站4"));
        QCOMPARE(ViewTag::tag(icon), -1);
        QVERIFY(!icon->isVisible());
        QCOMPARE(screen->getAlarmIndex(), -1);
    }

    // The opposite direction through the map kit: twice comes back; a refused search leaves no
    // busy indicator behind.
    void reverseDirection()
    {
        const auto city = MapCityData::shared();
        QVERIFY(city && !city->lines.isEmpty());
        const MapCityData::Line& first = city->lines.first();
        auto line = lineOf(numberedTitles(3), first.uid);
        RealBusViewController* screen = open(line, QString(), first.pairUid);

        auto* reverse = ViewTag::viewWithTag(screen->getBusDestView(), 0);
        Q_UNUSED(reverse)
        screen->showReverseBus(nullptr);
        QTRY_COMPARE(screen->getBusRid(), first.uid);
        QCOMPARE(screen->getBusLineResult()->uid, first.pairUid);
        QVERIFY(screen->getBusLineResult()->busStations.size() > 3);
        QCOMPARE(screen->getSelectedIndex(), int(screen->getBusLineResult()->busStations.size()) - 1);
        QVERIFY(harness->root()->isUserInteractionEnabled());

        screen->showReverseBus(nullptr);
        QTRY_COMPARE(screen->getBusRid(), first.pairUid);
        QCOMPARE(screen->getBusLineResult()->uid, first.uid);

        RealBusViewController* refused = open(lineOf(numberedTitles(3)), QString(), QStringLiteral(""));
        refused->showReverseBus(nullptr);
        QVERIFY(harness->root()->isUserInteractionEnabled());
    }

    void mapButtonOpensTheLineOnTheMap()
    {
        RealBusViewController* screen = open(lineOf(numberedTitles(4)), QStringLiteral("站1"));
        screen->showMap(nullptr);
        harness->settle();
        auto* map = qobject_cast<MapViewController*>(harness->top());
        QVERIFY(map);
        QCOMPARE(map->getFromFlag(), 7);
        QCOMPARE(map->getFilterObj()->mFlag, 7);
        QCOMPARE(map->getFilterObj()->mKey, QStringLiteral("113路(北站-南塔)"));
        QCOMPARE(std::any_cast<QString>(map->getFilterObj()->mObjs), QStringLiteral("站1"));
        QCOMPARE(map->getBackTitle(), QStringLiteral("113路(北站-南塔)"));
        // The real-time screen stops polling while the map is on top.
        QVERIFY(screen->getBusTracker()->getTaskUrl().isNull());
    }
};

QTEST_MAIN(TestRealBus)
#include "tst_realbus.moc"
