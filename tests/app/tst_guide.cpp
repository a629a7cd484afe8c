/*
 * Drives the first-launch guide: a three-page horizontal pager with page dots, turned by mouse
 * drags, wheel notches, touchpad swipes and arrow keys, and left for the main view controller by
 * the last page's button or by Enter. Each test builds the guide through RootHarness in
 * FirstLaunch mode, except the picture test, which starts AppDelegate itself to look before the
 * first paint. Offsets are checked as multiples of the 320-pixel page width, and waits use QTRY so
 * that scrolling can finish decelerating first.
 */
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/AppDelegate.h"
#include "app/GuideViewController.h"
#include "app/ViewController.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/PageControl.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/UserDefaults.h"

#include <QLabel>
#include <QtTest>

#include <algorithm>

class TestGuide : public QObject {
    Q_OBJECT
private:
    // Presses at (200, 300), moves in five equal steps 40 ms apart and releases at the full
    // distance; dx −200 steps by −40 each time.
    static void drag(QWidget* view, int dx)
    {
        const QPoint start(200, 300);
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(view, start + QPoint(dx * step / 5, 0), 40);
        QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(dx, 0), 40);
    }

private Q_SLOTS:
    void swipingMovesThePageDots_data()
    {
        QTest::addColumn<QList<int>>("drags");
        QTest::addColumn<int>("page");
        // A 200-pixel drag turns one page, a 40-pixel drag springs back, and drags past either end
        // leave the pager on the end page.
        QTest::newRow("one page left") << QList<int>({ -200 }) << 1;
        QTest::newRow("to the third page") << QList<int>({ -200, -200 }) << 2;
        QTest::newRow("past the last page stays there") << QList<int>({ -200, -200, -200 }) << 2;
        QTest::newRow("a short drag comes back") << QList<int>({ -40 }) << 0;
        QTest::newRow("forth and back") << QList<int>({ -200, 200 }) << 0;
    }

    void swipingMovesThePageDots()
    {
        QFETCH(QList<int>, drags);
        QFETCH(int, page);
        // FirstLaunch makes the guide the window's root; if any other controller is there,
        // qobject_cast returns null and QVERIFY fails.
        RootHarness app(RootHarness::FirstLaunch);
        auto* guide = qobject_cast<GuideViewController*>(app.window()->rootViewController());
        QVERIFY(guide);
        QCOMPARE(guide->pageControl()->numberOfPages(), 3);
        // An x of 110 centres the 100-wide dots in the 320-wide window.
        QCOMPARE(guide->pageControl()->geometry(), QRect(110, 518, 100, 30));
        int rests = 0;
        // Stands in as the scroll view's delegate and forwards each rest to the guide, so the page
        // dots still update while the test counts how many times scrolling came to rest.
        struct Counter : ScrollViewDelegate {
            GuideViewController* guide;
            int* rests;
            void scrollViewDidEndDecelerating(ScrollView* view) override
            {
                guide->scrollViewDidEndDecelerating(view);
                ++*rests;
            }
        } counter;
        counter.guide = guide;
        counter.rests = &rests;
        guide->myscrollview()->setDelegate(&counter);
        for (int dx : drags) {
            const int before = rests;
            drag(guide->myscrollview(), dx);
            // Each drag must come to rest before the next one starts, so drags never overlap and
            // each one is judged from a settled page.
            QTRY_COMPARE(rests, before + 1);
        }
        // The offset is the page index times 320; page 2 gives (640, 0).
        QTRY_COMPARE(guide->myscrollview()->contentOffset(), QPointF(page * 320, 0));
        QTRY_COMPARE(guide->pageControl()->currentPage(), page);
    }

    // A wheel notch turns one page (notches in quick succession turn one page each), a touchpad
    // swipe one page however far it goes, and the arrow keys one page; the page dots follow.
    void wheelAndArrowKeysTurnPages_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<int>("page");
        QTest::newRow("wheel down") << QStringList { "wheel-" } << 1;
        QTest::newRow("two quick notches") << QStringList { "wheel-", "wheel-" } << 2;
        QTest::newRow("wheel up on the first page") << QStringList { "wheel+" } << 0;
        QTest::newRow("past the last page") << QStringList { "wheel-", "wheel-", "wheel-", "wheel-" } << 2;
        QTest::newRow("down and back up") << QStringList { "wheel-", "wheel-", "wheel+" } << 1;
        QTest::newRow("touchpad swipe") << QStringList { "swipe-" } << 1;
        QTest::newRow("right arrow") << QStringList { "right" } << 1;
        QTest::newRow("right, right, left") << QStringList { "right", "right", "left" } << 1;
        QTest::newRow("left on the first page") << QStringList { "left" } << 0;
    }
    void wheelAndArrowKeysTurnPages()
    {
        QFETCH(QStringList, inputs);
        QFETCH(int, page);
        RootHarness app(RootHarness::FirstLaunch);
        auto* guide = qobject_cast<GuideViewController*>(app.window()->rootViewController());
        QVERIFY(guide);
        // Keys go only to an active window, so the test waits for activation before checking focus
        // or sending arrows.
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        // The pager holds the keyboard focus from the start.
        QCOMPARE(QApplication::focusWidget(), guide->myscrollview());
        // The widget at (10, 10) in the content view, taken before any input, receives the swipe,
        // so the events reach the pager from a child.
        QWidget* firstPage = guide->myscrollview()->contentView()->childAt(10, 10);
        for (const QString& input : inputs) {
            if (input.startsWith(QLatin1String("wheel"))) {
                // A delta of −120 is one notch down and turns forward; +120 turns back.
                ScreenProbe::wheel(guide->myscrollview(), QPoint(0, input.endsWith('-') ? -120 : 120));
            } else if (input == QLatin1String("swipe-")) {
                // The swipe is a begin, twelve updates of −30 pixels (−360 in all) and an end, yet
                // the rows expect it to turn exactly one page.
                ScreenProbe::wheel(firstPage, QPoint(), QPoint(), Qt::ScrollBegin);
                for (int step = 0; step < 12; ++step)
                    ScreenProbe::wheel(firstPage, QPoint(-30, 0), QPoint(-25, 0), Qt::ScrollUpdate);
                ScreenProbe::wheel(firstPage, QPoint(), QPoint(), Qt::ScrollEnd);
            } else {
                QTest::keyClick(
                    QApplication::focusWidget(), input == QLatin1String("right") ? Qt::Key_Right : Qt::Key_Left);
            }
        }
        QTRY_COMPARE(guide->myscrollview()->contentOffset(), QPointF(page * 320, 0));
        QTRY_COMPARE(guide->pageControl()->currentPage(), page);
    }

    // The first page's picture is there when the guide first paints; the others follow at once.
    void everyPageShowsItsPicture()
    {
        // AppDelegate is started directly instead of through RootHarness, so the pages can be
        // inspected before the window first paints.
        TestHome home;
        home.writeConfig("[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n");
        AppDelegate app;
        QVERIFY(app.didFinishLaunchingWithOptions({}));
        auto* guide = qobject_cast<GuideViewController*>(app.window->rootViewController());
        QVERIFY(guide);
        // Only direct children are taken, so labels nested inside a page are not counted.
        QList<QLabel*> pages = guide->myscrollview()->contentView()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        // Sorting by x puts the pages in display order, page i at x = i × 320, whatever order
        // findChildren returns.
        std::sort(pages.begin(), pages.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
        QCOMPARE(pages.size(), 3);
        const QStringList names { QStringLiteral("引导页-01(480-800)"), QStringLiteral("引导页-02(480-800)"),
            QStringLiteral("引导页-IOS-新-03") };
        const auto shows = [&](int index) {
            // The images are compared as QImage, so two separately built pixmaps with the same
            // pixels count as equal.
            return pages.at(index)->pixmap().toImage() == KitImage::named(names.at(index)).toPixmap().toImage();
        };
        QVERIFY(shows(0));
        QVERIFY(pages.at(1)->pixmap().isNull() && pages.at(2)->pixmap().isNull());
        QTRY_VERIFY(app.window->isPastFirstPaint());
        QVERIFY(shows(1) && shows(2));
    }

    // Without a mouse: the arrow keys turn to the last page, where Enter enters as its button does;
    // on an earlier page Enter does nothing.
    void enterOnTheLastPageEntersTheApplication_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("enters");
        QTest::newRow("Enter on the last page") << 2 << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter on the last page") << 2 << int(Qt::Key_Enter) << true;
        QTest::newRow("Enter on the first page") << 0 << int(Qt::Key_Return) << false;
        QTest::newRow("Enter on the second page") << 1 << int(Qt::Key_Return) << false;
    }
    void enterOnTheLastPageEntersTheApplication()
    {
        QFETCH(int, turns);
        QFETCH(int, key);
        QFETCH(bool, enters);
        RootHarness app(RootHarness::FirstLaunch);
        auto* guide = qobject_cast<GuideViewController*>(app.window()->rootViewController());
        QVERIFY(guide);
        // Keys go to the QWindow handle, so they pass through the window's own delivery to the
        // focused widget.
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        QWindow* window = app.window()->windowHandle();
        for (int turn = 0; turn < turns; ++turn)
            QTest::keyClick(window, Qt::Key_Right);
        // The test waits for the pager to arrive before sending Enter, so the key lands on the
        // intended page.
        QTRY_COMPARE(guide->myscrollview()->contentOffset(), QPointF(turns * 320, 0));
        QTest::keyClick(window, Qt::Key(key));
        if (enters) {
            QTRY_VERIFY(app.app().viewController);
            QCOMPARE(app.window()->rootViewController(), app.app().viewController.data());
            return;
        }
        // One pass of the event loop gives a wrongly handled Enter the chance to switch the root
        // before the checks that nothing changed.
        QCoreApplication::processEvents();
        QVERIFY(!app.app().viewController);
        QCOMPARE(app.window()->rootViewController(), guide);
    }

    void lastPageButtonLeadsIntoTheApplication()
    {
        RootHarness app(RootHarness::FirstLaunch);
        auto* guide = qobject_cast<GuideViewController*>(app.window()->rootViewController());
        KitButton* button = guide->button();
        QVERIFY(button);
        // Only the last page carries a button: 90 from the left, 90 above the bottom, W/12 high.
        QCOMPARE(button->parentWidget()->x(), 640);
        // The width of 140 is 320 − 2 × 90, and 27 is 320 / 12 ≈ 26.67 made whole.
        QCOMPARE(button->geometry(), QRect(90, 478, 140, 27));
        // This single button across the whole guide is the one on the last page.
        QCOMPARE(guide->findChildren<KitButton*>().size(), 1);
        QVERIFY(!app.app().viewController);

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(app.app().viewController);
        QCOMPARE(app.window()->rootViewController(), app.app().viewController.data());
        // After entering, the main controller holds exactly one controller on its stack.
        QCOMPARE(app.app().viewController->getControllers().size(), 1);
    }
};

QTEST_MAIN(TestGuide)
#include "tst_guide.moc"
