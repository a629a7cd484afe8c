/*
 * Drives the search screen against a LoopbackHttpServer whose replier, busData, imitates the
 * bus-data server. Each test gets a fresh RootHarness and server from init, with the config's
 * busDataBase pointing at that server. Tests call open() themselves, so they can seed favourites
 * or change the replier before the screen exists. The cases cover per-type keywords and the
 * sliding tables, the search bar's geometry and drawing, how keywords appear in request targets,
 * empty and failed searches, a late answer after a type switch, opening the bus list and real-time
 * screens, and a tap while offline.
 */
#include "DemoCity.h"
#include "LoopbackHttpServer.h"
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "controls/UITextFieldEx.h"
#include "platform/kit/AlertView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/SegmentedControl.h"
#include "screens/bus/BusListViewController.h"
#include "platform/mapkit/MapBusLineResult.h"
#include "screens/bus/RealBusViewController.h"
#include "screens/bus/SearchViewController.h"
#include "store/FavoriteProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// Toast expected when a search returns no rows.
const QString failedText = QStringLiteral("没有搜索到相关信息！");

// The first line of the demo city: its uid, name and opposite direction.
struct CityLine {
    QString uid, name, pairUid;
};
// Reads the demo city's first line on every call. The /bus/line answer and the line tests
// therefore share the same uid, name and pairUid.
CityLine firstCityLine()
{
    const QJsonObject line = DemoCity::firstLine();
    return { line.value(QStringLiteral("uid")).toString(), line.value(QStringLiteral("name")).toString(),
        line.value(QStringLiteral("pairUid")).toString() };
}

// Answers like the bus-data server: lines and stations by name, and the lines at a station.
LoopbackHttpServer::Reply busData(const LoopbackHttpServer::Request& request)
{
    // Only the path of the request target is matched, and the query string is ignored. So every
    // keyword gets the same rows for its kind.
    const QString path = QUrl(QString::fromLatin1(request.target)).path();
    LoopbackHttpServer::Reply reply;
    const CityLine line = firstCityLine();
    // The one line row carries the demo line's name and uid, with its pairUid sent as "rid".
    if (path == QLatin1String("/bus/line"))
        reply.body = QStringLiteral("{\"status\":200,\"rows\":[{\"name\":\"%1\",\"uid\":\"%2\",\"rid\":\"%3\"}]}")
                         .arg(line.name, line.uid, line.pairUid)
                         .toUtf8();
    else if (path == QLatin1String("/bus/station"))
        reply.body = "{\"status\":200,\"rows\":[{\"name\":\"北站\",\"uid\":\"s-north\",\"lineNames\":\"113路;20路\"},"
                     "{\"name\":\"北站路\",\"uid\":\"s-road\",\"lineNames\":\"\"}]}";
    else if (path == QLatin1String("/bus/station/pass"))
        reply.body = "{\"status\":200,\"rows\":[{\"name\":\"113路\",\"uid\":\"L113\",\"rid\":\"R113\","
                     "\"bus\":{\"cost\":4,\"distance\":800,\"num\":2}}]}";
    else
        reply.status = 404;
    return reply;
}

// Clicks the centre of the segment's rectangle, so the control's own hit testing chooses the
// segment. This differs from changeSearchTypeWithIndex.
void clickSegment(SegmentedControl* control, int index)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center().toPoint());
}
} // namespace

class TestSearchViewController : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RootHarness> app;
    std::unique_ptr<LoopbackHttpServer> server;
    FixedReachability online { 1 };
    // Swapped in mid-test by offlineTapSendsNothing to make a tap happen without a network.
    FixedReachability offline { 0 };
    SearchViewController* screen = nullptr;

    void open()
    {
        app->root()->showPage(app->top(), new SearchViewController);
        app->settle();
        screen = qobject_cast<SearchViewController*>(app->top());
        QVERIFY(screen);
    }
    void search(const QString& keyword)
    {
        screen->keywordField()->setText(keyword);
        QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
    }

private Q_SLOTS:
    // The replier is set before any request can arrive. The screen is not opened here.
    void init()
    {
        Reachability::setShared(&online);
        app = std::make_unique<RootHarness>();
        server = std::make_unique<LoopbackHttpServer>();
        server->setReplier(busData);
        app->home.writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8() + "\n");
    }
    void cleanup()
    {
        // The app is destroyed before the server it talks to, and the shared reachability is
        // cleared last.
        app.reset();
        server.reset();
        Reachability::setShared(nullptr);
    }

    // Each search type keeps its own keyword. "113" typed in line mode vanishes on switching to
    // stations, "北站" is typed there, and each switch back restores that type's text. finishSlide
    // completes the slide so the tables' x positions are final: the shown table sits at 0 and the
    // other at ±320.
    void keywordsSurviveSegmentSwitches()
    {
        open();
        UITextFieldEx* field = screen->keywordField();
        SegmentedControl* segment = screen->segmentedControl();
        QCOMPARE(segment->selectedSegmentIndex(), 0);
        QCOMPARE(field->placeholderText(), QStringLiteral("请输入线路关键字"));
        QTest::keyClicks(field, QStringLiteral("113"));

        clickSegment(segment, 1);
        screen->finishSlide();
        QCOMPARE(screen->getSearchType(), 0);
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->placeholderText(), QStringLiteral("请输入站点关键字"));
        QCOMPARE(screen->stationTable()->x(), 0);
        QCOMPARE(screen->buslineTable()->x(), -320);
        field->setText(QStringLiteral("北站"));

        clickSegment(segment, 0);
        screen->finishSlide();
        QCOMPARE(screen->getSearchType(), 1);
        QCOMPARE(field->text(), QStringLiteral("113"));
        QCOMPARE(screen->stationTable()->x(), 320);
        QCOMPARE(screen->buslineTable()->x(), 0);

        // Third switch without finishSlide, so only the text is checked, not the positions.
        clickSegment(segment, 1);
        QCOMPARE(field->text(), QStringLiteral("北站"));

        const QStringList calls = ScreenProbe::analyticsCalls();
        QVERIFY(calls.contains(QStringLiteral("pageBegin\t搜索")));
        // Segment 1 was chosen twice and segment 0 once, giving two station clicks and one line
        // click in the analytics log.
        QCOMPARE(calls.count(QStringLiteral("event\tPRAXO_ANALYTICS_SEARCH_CLICK_STATION")), 2);
        QCOMPARE(calls.count(QStringLiteral("event\tPRAXO_ANALYTICS_SEARCH_CLICK_BUSLINE")), 1);
    }

    // The field and the button sit at their frames in the bar (the bar being the field image's
    // height + 10) and are drawn whole, their bottom borders too, though they reach below the bar.
    void searchBarDrawnWhole()
    {
        open();
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        const QSize image = KitImage::named(QStringLiteral("input_background")).size();
        const QSize buttonImage = KitImage::named(QStringLiteral("btn_img_search_normal")).size();
        QVERIFY(!image.isEmpty() && !buttonImage.isEmpty());
        // Bar height b is the field image's height + 10. For a 30-pixel image, b = 40 and the
        // field's top is (40 - 30) / 2 = 5. Its height is the whole b, so its bottom reaches 44,
        // below the bar.
        const int b = image.height() + 10;
        // The button sits 10 pixels from the right edge of a 320-wide screen. A 50-wide image puts
        // it at x = 260, and its height is the image's plus 10.
        const int buttonX = 320 - buttonImage.width() - 10;
        const QRect buttonFrame(
            buttonX, (b - buttonImage.height()) / 2, buttonImage.width(), buttonImage.height() + 10);
        // Field width is buttonX - 9.7, rounded by toRect. For buttonX = 260, QRectF(10, 5, 250.3,
        // 40) becomes QRect(10, 5, 250, 40).
        const QRect fieldFrame = QRectF(10, (b - image.height()) / 2.0, buttonX - 9.7, b).toRect();
        QWidget* button = screen->searchButton();
        QWidget* field = screen->keywordField();
        QCOMPARE(QRect(button->mapTo(screen, QPoint()), button->size()), buttonFrame);
        QCOMPARE(QRect(field->mapTo(screen, QPoint()), field->size()), fieldFrame);
        QVERIFY(fieldFrame.bottom() >= b);
        // A visible region equal to the full rect means neither widget is clipped by the bar.
        for (QWidget* widget : { button, field })
            QCOMPARE(widget->visibleRegion(), QRegion(widget->rect()));
        // The field's bottom border is on screen in the border's grey.
        const QImage shot = app->window()->grab().toImage();
        const QPoint bottomMiddle = field->mapTo(app->window(), QPoint(field->width() / 2, field->height() - 1));
        // The grab is in device pixels, so the logical point is scaled by the image's device pixel
        // ratio before reading the colour.
        QCOMPARE(shot.pixelColor(bottomMiddle * shot.devicePixelRatio()), QColor(0xD3D3D3));
        // The line table must start below the field's bottom edge.
        QVERIFY(screen->buslineTable()->y() > fieldFrame.bottom());
    }

    // Each row gives the segment, the typed keyword and the exact request target expected. A blank
    // becomes %20 and a slash %2F, and non-ASCII characters are percent-encoded. A keyword of
    // blanks alone is still sent.
    void keywordIsPercentEncoded_data()
    {
        QTest::addColumn<int>("segment");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("line with a blank and a slash")
            << 0 << QStringLiteral("1路 /") << QByteArray("/bus/line?q=1%E8%B7%AF%20%2F");
        QTest::newRow("station in Chinese")
            << 1 << QStringLiteral("北站") << QByteArray("/bus/station?q=%E5%8C%97%E7%AB%99");
        QTest::newRow("blanks are sent") << 0 << QStringLiteral("  ") << QByteArray("/bus/line?q=%20%20");
    }
    void keywordIsPercentEncoded()
    {
        QFETCH(int, segment);
        QFETCH(QString, keyword);
        QFETCH(QByteArray, target);
        open();
        if (segment == 1)
            clickSegment(screen->segmentedControl(), 1);
        search(keyword);
        // Busy shows right after the click, before any answer. Exactly one request must arrive,
        // busy must then clear, and the search click must be logged once.
        QVERIFY(ScreenProbe::isBusy(app->root()));
        QTRY_COMPARE(server->requests.size(), 1);
        QCOMPARE(server->requests.first().target, target);
        QTRY_VERIFY(!ScreenProbe::isBusy(app->root()));
        QCOMPARE(ScreenProbe::analyticsCalls().count(QStringLiteral("event\tPRAXO_ANALYTICS_SEARCH_CLICK_SEARCH")), 1);
    }

    void emptyKeywordShowsThePlaceholder_data()
    {
        QTest::addColumn<int>("segment");
        QTest::addColumn<QString>("toast");
        QTest::newRow("lines") << 0 << QStringLiteral("请输入线路关键字");
        QTest::newRow("stations") << 1 << QStringLiteral("请输入站点关键字");
    }
    // An empty keyword shows the current segment's placeholder as a toast and never turns busy.
    // After 100 ms the server must still have seen no request.
    void emptyKeywordShowsThePlaceholder()
    {
        QFETCH(int, segment);
        QFETCH(QString, toast);
        open();
        if (segment == 1)
            clickSegment(screen->segmentedControl(), 1);
        search(QString());
        QCOMPARE(ScreenProbe::toastTexts(app->window()), QStringList { toast });
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        QTest::qWait(100);
        QCOMPARE(server->requests.size(), 0);
    }

    // Favourites are inserted before open, so the screen lists them from the start. The station
    // favourite's address, its line names, appears under tag 2000.
    void favouritesFirstAndFailedSearchKeepsThem()
    {
        FavoriteProvider favorites;
        PoiInfo line;
        line.name = QStringLiteral("113路(北站-南塔)");
        line.uid = QStringLiteral("L113");
        QVERIFY(favorites.insertFavorite(line, FavoriteProvider::Buslines));
        PoiInfo station;
        station.name = QStringLiteral("市府广场");
        station.uid = QStringLiteral("s-square");
        station.address = QStringLiteral("113路;20路");
        QVERIFY(favorites.insertFavorite(station, FavoriteProvider::Stations));
        open();
        QCOMPARE(screen->buslineTable()->numberOfRowsInSection(1), 1);
        QCOMPARE(ScreenProbe::rowLabelText(screen->buslineTable(), 0, 1000), line.name);
        QCOMPARE(ScreenProbe::rowLabelText(screen->stationTable(), 0, 1000), station.name);
        QCOMPARE(ScreenProbe::rowLabelText(screen->stationTable(), 0, 2000), station.address);

        // A fixed answer with an empty rows array makes the search fail. The toast appears, and
        // the line list still holds only the favourite.
        server->setReply({ 200, "{\"status\":200,\"rows\":[]}" });
        search(QStringLiteral("999"));
        QTRY_COMPARE(ScreenProbe::toastTexts(app->window()), QStringList { failedText });
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        QCOMPARE(screen->getBuslines().size(), 1);
        QCOMPARE(screen->getBuslines().first().uid, line.uid);
    }

    void answerFillsTheTableOfItsKind()
    {
        // Every answer is delayed 200 ms, so the switch below happens before the line answer
        // arrives.
        server->setReplier([](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Reply reply = busData(request);
            reply.delayMs = 200;
            return reply;
        });
        open();
        search(QStringLiteral("1"));
        // The rider switches to stations while the line answer is on its way.
        screen->changeSearchTypeWithIndex(1);
        // The late line answer still fills the line table, not the station table. Its row shows
        // the name under tag 1000 and has no tag-2000 view.
        QTRY_COMPARE(screen->getBuslines().size(), 1);
        QCOMPARE(screen->getStations().size(), 0);
        QCOMPARE(ScreenProbe::rowLabelText(screen->buslineTable(), 0, 1000), firstCityLine().name);
        QVERIFY(!TableViewCell::viewWithTag(screen->buslineTable()->cellForRowAtIndexPath({ 1, 0 }), 2000));
    }

    void stationOpensItsLines()
    {
        open();
        clickSegment(screen->segmentedControl(), 1);
        search(QStringLiteral("北站"));
        QTRY_COMPARE(screen->getStations().size(), 2);
        QCOMPARE(ScreenProbe::rowLabelText(screen->stationTable(), 0, 2000), QStringLiteral("113路;20路"));
        // Tapping the first station turns busy at once. The bus list opens only after the
        // /bus/station/pass request for sid s-north is answered, with from-flag 9 and the
        // station's one passing line.
        ScreenProbe::tapRow(screen->stationTable(), { 1, 0 });
        QVERIFY(ScreenProbe::isBusy(app->root()));
        QTRY_VERIFY(qobject_cast<BusListViewController*>(app->top()));
        auto* list = qobject_cast<BusListViewController*>(app->top());
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        QCOMPARE(server->requests.last().target, QByteArray("/bus/station/pass?_en=1&pageNum=1&sid=s-north"));
        QCOMPARE(list->getFromFlag(), 9);
        QCOMPARE(list->getStationPoi().uid, QStringLiteral("s-north"));
        QCOMPARE(list->getBuslines().size(), 1);
        QCOMPARE(list->getBuslines().first().name, QStringLiteral("113路"));
    }

    void lineOpensTheRealTimeScreenAtItsLastStation()
    {
        open();
        search(QStringLiteral("1"));
        QTRY_COMPARE(screen->getBuslines().size(), 1);
        // Tapping the line opens the real-time screen with from-flag 9 and the demo line's uid.
        // Its rid is the line's pairUid.
        ScreenProbe::tapRow(screen->buslineTable(), { 1, 0 });
        QTRY_VERIFY(qobject_cast<RealBusViewController*>(app->top()));
        auto* realBus = qobject_cast<RealBusViewController*>(app->top());
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        QCOMPARE(realBus->getFromFlag(), 9);
        const CityLine line = firstCityLine();
        QVERIFY(realBus->getBusLineResult());
        QCOMPARE(realBus->getBusLineResult()->uid, line.uid);
        QCOMPARE(realBus->getCurStation(),
            realBus->getBusLineResult()->busStations.last().title); // no key: the last station
        QCOMPARE(realBus->getBusRid(), line.pairUid);
    }

    void offlineTapSendsNothing()
    {
        open();
        clickSegment(screen->segmentedControl(), 1);
        search(QStringLiteral("北站"));
        QTRY_COMPARE(screen->getStations().size(), 2);
        // The station search has already used the network. Going offline now means the tap must
        // show one network-error alert and stay on the search screen. After 100 ms the server must
        // still count only the first request.
        Reachability::setShared(&offline);
        ScreenProbe::tapRow(screen->stationTable(), { 1, 1 });
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::visibleAlerts().first()->title(), QStringLiteral("网络错误"));
        QVERIFY(!ScreenProbe::isBusy(app->root()));
        QTest::qWait(100);
        QCOMPARE(server->requests.size(), 1);
        QCOMPARE(app->top(), screen);
    }
};

QTEST_MAIN(TestSearchViewController)
#include "tst_searchviewcontroller.moc"
