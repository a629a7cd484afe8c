/*
 * Drives a TSPopoverTextProgress inside a real, exposed window and checks its layout, its dimming
 * overlay, how taps close it and how its auto-dismiss timer ends a showing. Each test gets a fresh
 * window from init and loses it in cleanup. Pop-ups are made without a parent, and the tests
 * expect show() to reparent the pop-up and its overlay into the active window, so deleting the
 * window disposes of both. Fade state is read through each widget's QGraphicsOpacityEffect. The
 * timing tests rest on TSPopoverTextProgress::autoDismissMs and on Qt timers never firing early.
 */
#include "controls/TSPopoverTextProgress.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QtTest>

namespace {

// Reads the fade level from the widget's opacity effect; with no effect, or an effect of another
// type (qobject_cast then yields null), the widget counts as fully opaque, 1.0.
double opacityOf(QWidget* widget)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// True only when both the pop-up and its overlay are visible, the state a completed show leaves
// behind.
bool shownInWindow(TSPopoverTextProgress* popup)
{
    return popup->isVisible() && popup->overlayView()->isVisible();
}

} // namespace

class TestPopover : public QObject {
    Q_OBJECT
private:
    QWidget* window = nullptr;

    // Builds an unparented 320x80 pop-up at y 100; the tests expect show() to centre it in the
    // window whatever that starting y.
    TSPopoverTextProgress* makePopup(const QString& text)
    {
        auto* popup = new TSPopoverTextProgress(QRect(0, 100, 320, 80));
        popup->indicatorLabel()->setText(text);
        return popup;
    }

private Q_SLOTS:
    // Each test gets a fresh, active and exposed 320x568 window, because show() is expected to
    // attach the pop-up to the active window.
    void init()
    {
        window = new QWidget;
        window->resize(320, 568);
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup()
    {
        // Deleting the window also deletes any pop-up and overlay reparented into it, so nothing
        // carries over into the next test.
        delete window;
        window = nullptr;
    }

    void showsCentredOverADimmedWindow()
    {
        TSPopoverTextProgress* popup = makePopup(QStringLiteral("128路 距离本站2站"));
        QLabel* label = popup->indicatorLabel();
        // The label is inset 8 px at each side and 12 px at top and bottom: 320 - 16 = 304 wide
        // and 80 - 24 = 56 high.
        QCOMPARE(label->geometry(), QRect(8, 12, 320 - 16, 80 - 24));
        QCOMPARE(label->font().pixelSize(), 28);
        QVERIFY(label->wordWrap());
        QVERIFY(!popup->isShowing());

        popup->show();
        QVERIFY(popup->isShowing());
        QCOMPARE(popup->parentWidget(), window);
        QWidget* overlay = popup->overlayView();
        QCOMPARE(overlay->parentWidget(), window);
        QCOMPARE(overlay->geometry(), window->rect());
        // The overlay lies below the pop-up.
        const QObjectList children = window->children();
        QVERIFY(children.indexOf(overlay) < children.indexOf(popup));
        QTRY_COMPARE(opacityOf(overlay), 1.0);
        // The pop-up settles at 0.7 while the overlay reaches 1.0; the 0.001 tolerance absorbs
        // floating-point end values of the animation.
        QTRY_VERIFY(qAbs(opacityOf(popup) - 0.7) < 0.001);
        // QRect(0, 0, 320, 568).center() is (159, 283), and a 320x80 pop-up spanning y 244 to 323
        // shares it.
        QCOMPARE(popup->geometry().center(), window->rect().center());
        QCOMPARE(popup->size(), QSize(320, 80));
    }

    void tapClosesIt_data()
    {
        QTest::addColumn<bool>("onOverlay");
        QTest::newRow("tap on the pop-up") << false;
        QTest::newRow("tap on the dimmed area") << true;
    }
    void tapClosesIt()
    {
        QFETCH(bool, onOverlay);
        TSPopoverTextProgress* popup = makePopup(QStringLiteral("该线路已收车，请明天再看。"));
        popup->show();
        QTRY_COMPARE(opacityOf(popup->overlayView()), 1.0);
        // Point (20, 20) on the full-window overlay lies above the pop-up, which starts at y 244,
        // so it hits only the dimmed area.
        if (onOverlay)
            QTest::mouseClick(popup->overlayView(), Qt::LeftButton, {}, QPoint(20, 20));
        else
            QTest::mouseClick(popup->indicatorLabel(), Qt::LeftButton);
        // isShowing drops at once on the tap, while visibility only goes after the fade-out, hence
        // QVERIFY here and QTRY_VERIFY below.
        QVERIFY(!popup->isShowing());
        QTRY_VERIFY(!popup->isVisible());
        QVERIFY(!popup->overlayView()->isVisible());
    }

    void reshowingInterruptsTheFadeOut()
    {
        TSPopoverTextProgress* popup = makePopup(QStringLiteral("1"));
        popup->show();
        popup->dismiss();
        popup->show(); // the unfinished fade-out must not remove the new showing
        // The wait gives the interrupted fade-out time to finish had it not been stopped; the
        // pop-up must still be in the window afterwards.
        QTest::qWait(400);
        QVERIFY(shownInWindow(popup));
        QVERIFY(popup->isShowing());
        QCOMPARE(popup->size(), QSize(320, 80));
    }

    void closesAfterSixSeconds()
    {
        TSPopoverTextProgress* popup = makePopup(QStringLiteral("6"));
        QElapsedTimer clock;
        clock.start();
        popup->show();
        // The extra 4 s leaves room for a slow event loop; the check below bounds the close from
        // beneath.
        QTRY_VERIFY_WITH_TIMEOUT(!popup->isShowing(), TSPopoverTextProgress::autoDismissMs + 4000);
        // Not before six seconds, however late the loop ran (timers never fire early).
        QVERIFY2(clock.elapsed() >= TSPopoverTextProgress::autoDismissMs, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(!popup->isVisible());
    }

    void aSecondShowingEndsWithTheFirstTimer()
    {
        TSPopoverTextProgress* popup = makePopup(QStringLiteral("2"));
        popup->show();
        // The tap ends the first showing, but the test expects that showing's timer to keep
        // running.
        QTest::mouseClick(popup->indicatorLabel(), Qt::LeftButton);
        QTRY_VERIFY(!popup->isVisible());
        // About 3 s of the first timer's six pass here, so roughly 3 s remain when the pop-up is
        // shown again.
        QTest::qWait(3000);
        QElapsedTimer sinceReshow;
        sinceReshow.start();
        popup->show();
        QVERIFY(popup->isShowing());
        // The first showing's timer ends this one about three seconds in; its own timer could not
        // fire before six.
        QTRY_VERIFY_WITH_TIMEOUT(!popup->isShowing(), 5500);
        // Closing sooner than autoDismissMs after the reshow shows the earlier timer, not the
        // reshow's own, ended it.
        QVERIFY(sinceReshow.elapsed() < TSPopoverTextProgress::autoDismissMs);
        QTRY_VERIFY(!popup->isVisible());
    }
};

QTEST_MAIN(TestPopover)
#include "tst_popover.moc"
