/*
 * Exercises the EScrollerView carousel and the MImageBrowser pager. It covers page layout and
 * page-control placement, the timer that advances every fifth tick and wraps from the last page to
 * the first, and taps reported through a delegate. It also checks which picture names are
 * accepted. Network pictures are served by LoopbackHttpServer and go through
 * ImageLoader::shared(), whose cache and fetch counter outlive any one carousel, so each fetching
 * test clears it first. Those tests check caching per address, decoding at page size, fetching
 * only near the current page, yielding to the current page on slow links, and backing off
 * unreadable addresses.
 */
#include "LoopbackHttpServer.h"
#include "TestHome.h"

#include "controls/EScrollerView.h"
#include "controls/MImageBrowser.h"
#include "net/ImageLoader.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/PageControl.h"
#include "platform/kit/Reachability.h"
#include "platform/kit/ViewTag.h"

#include <QBuffer>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {
// Records each page index the carousel reports as tapped, in the order reported.
class TapLog : public EScrollerViewDelegate {
public:
    void EScrollerViewDidClicked(quint64 index) override { taps.append(index); }
    QList<quint64> taps;
};

// Counts the browser's start and finish notices; checkNetState answers true, so the browser is
// told the network is up.
class LoadLog : public MImageBrowserDelegate {
public:
    void startLoadImage() override { ++starts; }
    void finishLoadImage() override { ++finishes; }
    bool checkNetState() override { return true; }
    int starts = 0;
    int finishes = 0;
};

// Encodes a single-colour image as PNG bytes for the loopback server to serve. The small default
// size keeps replies light, and callers pass a larger size where decoding size matters.
QByteArray pngBytes(QColor color, QSize size = QSize(8, 4))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs n ticks of the carousel's timer.
void tick(EScrollerView& carousel, int n)
{
    for (int i = 0; i < n; ++i)
        carousel.handleTimer();
}
} // namespace

class TestEScrollerView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesAndBar_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("pageControlWidth");
        // The page control's width follows the number of dots: 30 for one page, 50 for three.
        QTest::newRow("one picture") << 1 << 30;
        QTest::newRow("three pictures") << 3 << 50;
    }
    void pagesAndBar()
    {
        QFETCH(int, pictures);
        QFETCH(int, pageControlWidth);
        EScrollerView carousel;
        carousel.setGeometry(0, 0, 320, 120);
        QStringList names;
        for (int i = 0; i < pictures; ++i)
            names.append(QStringLiteral("img_header1.jpg"));
        carousel.loadImageArray(names, std::nullopt);

        QCOMPARE(carousel.pages().size(), pictures);
        // Pages lie side by side: with three pictures the content is 960 wide and the last page
        // starts at x 640.
        QCOMPARE(carousel.getScrollView()->contentSize(), QSizeF(320.0 * pictures, 120));
        QCOMPARE(carousel.pages().last()->geometry(), QRect(320 * (pictures - 1), 0, 320, 120));
        // The dots sit at the bar's right end, the bar along the foot.
        QCOMPARE(carousel.getPageControl()->geometry(), QRect(320 - pageControlWidth, 6, pageControlWidth, 20));
        // The bar is 33 high at the foot of a 120-high view, so it starts at y 87. The dots sit 6
        // below its top, in the bar's own coordinates.
        QCOMPARE(carousel.getPageControl()->parentWidget()->geometry(), QRect(0, 87, 320, 33));
        QCOMPARE(carousel.getPageControl()->numberOfPages(), pictures);
        QVERIFY(carousel.getNoteTitle()->text().isEmpty());
        // img_header1.jpg is a bundled picture, so the page shows it at once, with no fetch.
        QVERIFY(!carousel.pages().first()->image().isNull());
    }

    void advancesEveryFifthTickAndLoops()
    {
        EScrollerView carousel;
        carousel.setGeometry(0, 0, 320, 120);
        carousel.loadImageArray({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") },
            QStringList { QStringLiteral("first"), QStringLiteral("second") });
        QCOMPARE(carousel.getNoteTitle()->text(), QStringLiteral("first"));
        // The timer fires each second and the carousel moves on the fifth tick, so each page stays
        // about five seconds.
        QCOMPARE(carousel.advanceTimer()->interval(), 1000);

        // Four ticks leave page 0 in place; the fifth scrolls by one page width, 320.
        tick(carousel, 4);
        QCOMPARE(carousel.getPageControl()->currentPage(), 0);
        tick(carousel, 1);
        QCOMPARE(carousel.getScrollView()->contentOffset(), QPointF(320, 0));
        QCOMPARE(carousel.getPageControl()->currentPage(), 1);
        tick(carousel, 5);
        QCOMPARE(carousel.getPageControl()->currentPage(), 2);
        // From the third page, five more ticks wrap back to offset 0 rather than scrolling past
        // the end.
        tick(carousel, 5);
        QCOMPARE(carousel.getScrollView()->contentOffset(), QPointF(0, 0));
        QCOMPARE(carousel.getPageControl()->currentPage(), 0);

        // A swipe to the last page: the next advance goes back to the first.
        carousel.getScrollView()->setContentOffset(QPointF(640, 0));
        // Setting the offset alone updates the page control: 640 is 2 × 320, the third page.
        QCOMPARE(carousel.getPageControl()->currentPage(), 2);
        tick(carousel, 5);
        QCOMPARE(carousel.getPageControl()->currentPage(), 0);
    }

    void reloadReplacesPagesAndTimer()
    {
        EScrollerView carousel;
        carousel.setGeometry(0, 0, 320, 120);
        carousel.loadImageArray({ QStringLiteral("a"), QStringLiteral("b") }, std::nullopt);
        // A second load replaces the old pages, timer and page control instead of adding to them,
        // and the tick count reads 1 again.
        carousel.loadImageArray({ QStringLiteral("c") }, std::nullopt);
        QCOMPARE(carousel.pages().size(), 1);
        QCOMPARE(carousel.findChildren<QTimer*>().size(), 1);
        QCOMPARE(carousel.findChildren<PageControl*>().size(), 1);
        QCOMPARE(carousel.timeNum(), 1);
    }

    void tapTellsThePage()
    {
        TapLog log;
        EScrollerView carousel;
        carousel.setGeometry(0, 0, 320, 120);
        carousel.setDelegate(&log);
        carousel.loadImageArray({ QStringLiteral("a"), QStringLiteral("b") }, std::nullopt);
        carousel.show();
        // With the second page showing, a click at x 100 inside the view reports index 1, not 0.
        carousel.getScrollView()->setContentOffset(QPointF(320, 0));
        QTest::mouseClick(carousel.getScrollView(), Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(log.taps, QList<quint64> { 1 });

        // A drag is no tap.
        QTest::mousePress(carousel.getScrollView(), Qt::LeftButton, {}, QPoint(200, 50));
        QTest::mouseMove(carousel.getScrollView(), QPoint(100, 50));
        QTest::mouseRelease(carousel.getScrollView(), Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(log.taps.size(), 1);

        // With no delegate, a tap is dropped and nothing is reported.
        carousel.setDelegate(nullptr);
        QTest::mouseClick(carousel.getScrollView(), Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(log.taps.size(), 1);
    }

    // A tap is one press and its own release on the pages that still show. A press whose release
    // went elsewhere is forgotten; pages hidden under a press take no tap from it.
    void tapNeedsItsOwnPress_data()
    {
        QTest::addColumn<QString>("between");
        QTest::newRow("a press elsewhere, its release on the pages") << "press elsewhere";
        QTest::newRow("the pages hidden before the release") << "hidden";
    }
    void tapNeedsItsOwnPress()
    {
        QFETCH(QString, between);
        TapLog log;
        QWidget window;
        window.resize(320, 300);
        auto* carousel = new EScrollerView(&window);
        carousel->setGeometry(0, 0, 320, 120);
        carousel->setDelegate(&log);
        carousel->loadImageArray({ QStringLiteral("a"), QStringLiteral("b") }, std::nullopt);
        // A sibling below the carousel that takes the stray press in the first row.
        auto* entry = new QWidget(&window);
        entry->setGeometry(0, 200, 320, 100);
        window.show();
        ScrollView* pages = carousel->getScrollView();

        // The pages are pressed, then either something else is pressed or the carousel is hidden
        // and shown before the release; in neither case may the release count as a tap.
        QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(100, 50));
        if (between == QLatin1String("press elsewhere")) {
            QTest::mousePress(entry, Qt::LeftButton, {}, QPoint(100, 50));
        } else {
            carousel->hide();
            carousel->show();
        }
        QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(log.taps, QList<quint64>());

        // The next press and its release are a tap again.
        QTest::mouseClick(pages, Qt::LeftButton, {}, QPoint(100, 50));
        // Index 0, since this carousel never left its first page.
        QCOMPARE(log.taps, QList<quint64>({ 0 }));
    }

    void pictureTexts_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("shown");
        QTest::newRow("bundle image") << QStringLiteral("img_header1.jpg") << true;
        // Only bare names of bundled pictures are shown. A name with no bundled picture, another
        // scheme, an absolute path, a resource path or a path climbing up all leave the page
        // empty.
        QTest::newRow("missing bundle image") << QStringLiteral("no_such_image") << false;
        QTest::newRow("other scheme") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("absolute path") << QStringLiteral("/usr/share/pixmaps/debian-logo.png") << false;
        QTest::newRow("resource path") << QStringLiteral(":/images/img_header1.jpg") << false;
        QTest::newRow("climbing path") << QStringLiteral("../images/img_header1.jpg") << false;
    }
    void pictureTexts()
    {
        QFETCH(QString, picture);
        QFETCH(bool, shown);
        EScrollerView carousel;
        carousel.setGeometry(0, 0, 320, 120);
        carousel.loadImageArray({ picture }, std::nullopt);
        QCOMPARE(!carousel.pages().first()->image().isNull(), shown);
    }

    void addressesLoadOncePerAddress()
    {
        TestHome home;
        LoopbackHttpServer server;
        server.setReply({ 200, pngBytes(Qt::red) });
        // Emptying the shared loader gives this test a cold cache and a fetch counter at zero.
        ImageLoader::shared().clear();
        const QString address = server.baseUrl() + QStringLiteral("ad1.png");
        EScrollerView first;
        first.setGeometry(0, 0, 320, 120);
        // The same address on two pages: both must be filled from a single request.
        first.loadImageArray({ address, address }, std::nullopt);
        QTRY_VERIFY(!first.pages().at(1)->image().isNull());
        // The page shows the served red picture, read back from its image.
        QCOMPARE(first.pages().first()->image().toPixmap().toImage().pixelColor(0, 0), QColor(Qt::red));

        // Filling the carousel again, and repaints, fetch nothing more.
        first.loadImageArray({ address }, std::nullopt);
        QVERIFY(!first.pages().first()->image().isNull());
        first.repaint();
        // One request at the server and one fetch in the loader: the refill and the repaint were
        // both answered from the cache.
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(ImageLoader::shared().fetchCount(), 1);
    }

    // A picture far larger than the page is decoded at the page's size, never whole.
    void largePictureDecodedAtPageSize()
    {
        TestHome home;
        LoopbackHttpServer server;
        // The 1600 × 1600 picture is served with its content type. On a 320 × 120 page it comes
        // out 320 × 320, scaled to the page's width with its square shape kept, and pixel (160,
        // 60) lies inside it.
        server.setReply({ 200, pngBytes(Qt::green, QSize(1600, 1600)), "image/png" });
        ImageLoader::shared().clear();
        EScrollerView carousel;
        carousel.setGeometry(0, 0, 320, 120);
        carousel.loadImageArray({ server.baseUrl() + QStringLiteral("big.png") }, std::nullopt);
        QTRY_VERIFY(!carousel.pages().first()->image().isNull());
        const QImage shown = carousel.pages().first()->image().toPixmap().toImage();
        QCOMPARE(shown.size(), QSize(320, 320));
        QCOMPARE(shown.pixelColor(160, 60), QColor(Qt::green));
    }

    // However many pages a server lists, only the current page and its neighbours (the last and the
    // first are neighbours) are fetched and hold their pictures; a page the carousel leaves behind
    // lets its picture go.
    void picturesOnlyNearTheCurrentPage()
    {
        TestHome home;
        LoopbackHttpServer server;
        server.setReply({ 200, pngBytes(Qt::red), "image/png" });
        ImageLoader::shared().clear();
        QStringList addresses;
        for (int i = 0; i < 12; ++i)
            addresses.append(server.baseUrl() + QStringLiteral("many/%1.png").arg(i));
        EScrollerView carousel;
        carousel.setGeometry(0, 0, 320, 120);
        carousel.loadImageArray(addresses, std::nullopt);
        // Lists, sorted, the tags of the pages that hold a picture; here the tags match the page
        // indices.
        const auto shown = [&carousel] {
            QList<int> pages;
            for (ImageView* page : carousel.pages()) {
                if (!page->image().isNull())
                    pages.append(int(ViewTag::tag(page)));
            }
            std::sort(pages.begin(), pages.end());
            return pages;
        };
        // On page 0 the neighbours wrap round to page 11 before and page 1 after: three fetches in
        // all.
        QTRY_COMPARE(shown(), (QList<int> { 0, 1, 11 }));
        QCOMPARE(server.requests.size(), 3);

        // Jumping to page 5 (offset 5 × 320 = 1600) lets pages 0, 1 and 11 go and fetches 4, 5 and
        // 6: three more requests, six in all.
        carousel.getScrollView()->setContentOffset(QPointF(5 * 320, 0));
        QTRY_COMPARE(shown(), (QList<int> { 4, 5, 6 }));
        QCOMPARE(server.requests.size(), 6);
    }

    // On a slow connection the current page's picture comes first: a page swiped past takes its
    // wait back, so its picture is not fetched and a fetch under way for it ends, giving its turn.
    void currentPageBeforePassedOnes()
    {
        TestHome home;
        LoopbackHttpServer server;
        const QByteArray picture = pngBytes(Qt::red);
        // Pictures under "slow/" come after a minute, the others at once.
        server.setReplier([&picture](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Reply reply { 200, picture, "image/png" };
            // The delay is chosen for each request from its path.
            reply.delayMs = request.target.startsWith("/slow/") ? 60000 : 0;
            return reply;
        });
        ImageLoader::shared().clear();
        // The pictures of the first pages and of the last, which are asked for before the current page
        // is reached, are slow: more of them than fetches go at once.
        QStringList addresses;
        // Pages 0 to 3 and page 11 are slow; pages 4 to 10 are fast.
        for (int i = 0; i < 12; ++i)
            addresses.append(server.baseUrl()
                + ((i <= 3 || i == 11) ? QStringLiteral("slow/%1.png") : QStringLiteral("fast/%1.png")).arg(i));
        EScrollerView carousel;
        carousel.setGeometry(0, 0, 320, 120);
        carousel.loadImageArray(addresses, std::nullopt);
        // The first three requests are for pages 0, 1 and 11, all of them slow.
        QTRY_COMPARE(server.requests.size(), 3);
        // Stepping one page at a time to page 5 brings the slow pages 2 and 3 near and then past.
        // Their waits and fetches must give way so that pages 4, 5 and 6 arrive within QTRY's
        // timeout.
        for (int page = 1; page <= 5; ++page)
            carousel.getScrollView()->setContentOffset(QPointF(page * 320, 0));
        QCOMPARE(carousel.getPageControl()->currentPage(), 5);
        QTRY_VERIFY(!carousel.pages().at(5)->image().isNull());
        QTRY_VERIFY(!carousel.pages().at(4)->image().isNull() && !carousel.pages().at(6)->image().isNull());
        // Every slow page is now away from page 5, so none of them may hold a picture.
        for (const int passed : { 0, 1, 2, 3, 11 })
            QVERIFY(carousel.pages().at(passed)->image().isNull());
    }

    void failedAddressLeavesPageEmpty()
    {
        TestHome home;
        LoopbackHttpServer server;
        // Every request gets 404 with a short body.
        server.setReply({ 404, QByteArray("no") });
        ImageLoader::shared().clear();
        EScrollerView carousel;
        carousel.setGeometry(0, 0, 320, 120);
        carousel.loadImageArray({ server.baseUrl() + QStringLiteral("gone.png") }, std::nullopt);
        QTRY_COMPARE(server.requests.size(), 1);
        // A short wait after the request lets a late reply land before the page is checked.
        QTest::qWait(50);
        QVERIFY(carousel.pages().first()->image().isNull());
        // Nothing is cached for the address at the page's drawn size, so the failure leaves no
        // picture behind for later pages.
        QVERIFY(ImageLoader::shared()
                    .cachedImage(
                        server.baseUrl() + QStringLiteral("gone.png"), ImageLoader::drawnSize(carousel.pages().first()))
                    .isNull());
    }

    // A page whose picture cannot be read is not fetched again each time the carousel comes round
    // to it: its address waits longer after each failure.
    void unreadablePageFetchedBoundedTimes()
    {
        TestHome home;
        LoopbackHttpServer server;
        const QByteArray picture = pngBytes(Qt::red);
        // The unreadable address gets the PNG cut in half, so it downloads but cannot be decoded.
        server.setReplier([&picture](const LoopbackHttpServer::Request& request) {
            return LoopbackHttpServer::Reply { 200,
                request.target.startsWith("/unreadable") ? picture.left(picture.size() / 2) : picture, "image/png" };
        });
        ImageLoader::shared().clear();
        // Page 2 is near the current page on three turns of four, and far on the fourth.
        QStringList addresses;
        for (int i = 0; i < 4; ++i)
            addresses.append(
                server.baseUrl() + (i == 2 ? QStringLiteral("unreadable.png") : QStringLiteral("%1.png").arg(i)));
        EScrollerView carousel;
        carousel.setGeometry(0, 0, 320, 120);
        carousel.loadImageArray(addresses, std::nullopt);
        const auto fetchesOf = [&server](const QByteArray& target) {
            return int(std::count_if(server.requests.begin(), server.requests.end(),
                [&target](const LoopbackHttpServer::Request& request) { return request.target == target; }));
        };
        // Each turn is five ticks, one page; twenty turns take the carousel round five times.
        // After each turn the loader must settle before the next one begins.
        for (int turn = 1; turn <= 20; ++turn) {
            tick(carousel, 5);
            QCOMPARE(carousel.getPageControl()->currentPage(), turn % 4);
            QTRY_VERIFY(ImageLoader::shared().isIdle());
        }
        // Page 0's picture is fetched once in all five rounds.
        QCOMPARE(fetchesOf("/0.png"), 1);
        // The first wait is 30 s: a machine slow enough to take that long for the turns fetches it
        // a second time.
        const int unreadable = fetchesOf("/unreadable.png");
        QVERIFY2(unreadable >= 1 && unreadable <= 2, qPrintable(QString::number(unreadable)));
        // Page 2 stays empty, since its picture never decodes.
        QVERIFY(carousel.pages().at(2)->image().isNull());
    }

    void browserAdvancesAndPausesUnderTouch()
    {
        const QList<KitImage> images { KitImage::named(QStringLiteral("img_default")),
            KitImage::named(QStringLiteral("img_default")) };
        // Two named pictures, plus two empty KitImages for the last two arguments.
        MImageBrowser browser(QRect(0, 0, 320, 150), images, KitImage(), KitImage());
        QCOMPARE(browser.indicator()->numberOfPages(), 2);
        // The indicator is inset 10 from each side of the 320 width and ends 20 above the foot of
        // the 150 height.
        QCOMPARE(browser.indicator()->geometry(), QRect(10, 110, 300, 20));
        for (int i = 0; i < 4; ++i)
            browser.handleTimer();
        // Four ticks on a fresh browser leave the count at 5, one above four.
        QCOMPARE(browser.getTimeNum(), 5);
        // A press stops the scroll check and freezes the count: a tick under the finger leaves it
        // at 5, and the release sets it back to 1.
        QTest::mousePress(&browser, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!browser.getCanCheckScroll());
        browser.handleTimer();
        QCOMPARE(browser.getTimeNum(), 5);
        QTest::mouseRelease(&browser, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(browser.getCanCheckScroll());
        QCOMPARE(browser.getTimeNum(), 1);
    }

    void browserLoadsAddresses()
    {
        TestHome home;
        FixedReachability online(1);
        // A fixed Reachability stands in as the shared one for this test; it is unset at the end,
        // before the local goes out of scope.
        Reachability::setShared(&online);
        LoopbackHttpServer server;
        server.setReply({ 200, pngBytes(Qt::blue) });
        ImageLoader::shared().clear();
        LoadLog log;
        MImageBrowser browser(QRect(0, 0, 320, 150), { KitImage() }, KitImage(), KitImage());
        browser.setImgBrowserDelegate(&log);
        browser.setImageUrls({ server.baseUrl() + QStringLiteral("1.png"), server.baseUrl() + QStringLiteral("2.png"),
            server.baseUrl() + QStringLiteral("3.png") });
        // One start notice for the call. The indicator and the content width follow the three
        // addresses: 3 × 320 = 960.
        QCOMPARE(log.starts, 1);
        QCOMPARE(browser.indicator()->numberOfPages(), 3);
        QCOMPARE(browser.contentSize(), QSizeF(960, 150));
        // A single finish notice once all three loads are done, with no network task left.
        QTRY_COMPARE(log.finishes, 1);
        QCOMPARE(browser.getNetTaskNum(), 0);

        // Fewer addresses remove the surplus pictures.
        browser.setImageUrls({ server.baseUrl() + QStringLiteral("1.png") });
        // Only one ImageView remains in the content view.
        QCOMPARE(browser.contentView()->findChildren<ImageView*>().size(), 1);
        Reachability::setShared(nullptr);
    }
};

QTEST_MAIN(TestEScrollerView)
#include "tst_escrollerview.moc"
