/*
 * Checks that setting a navigation item's left or right bar item puts a fixed-space spacer in
 * front of it (-10 on the left, -5 on the right), and that the navigation bar's layout uses those
 * negative widths to push buttons past its side margin. The per-side test also checks that the
 * other side stays empty.
 */
#include "platform/kit/Spacing.h"
#include "platform/kit/NavigationBar.h"
#include "platform/kit/NavigationItem.h"

#include <QPushButton>
#include <QtTest>

class TestSpacing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sidesGetTheirSpacer_data()
    {
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("withView");
        QTest::addColumn<double>("spacer");
        QTest::newRow("left item") << true << true << -10.0;
        QTest::newRow("left nil: only the spacer") << true << false << -10.0;
        QTest::newRow("right item") << false << true << -5.0;
        QTest::newRow("right nil: only the spacer") << false << false << -5.0;
    }
    void sidesGetTheirSpacer()
    {
        QFETCH(bool, left);
        QFETCH(bool, withView);
        QFETCH(double, spacer);
        NavigationItem item;
        auto* button = new QPushButton;
        button->resize(60, 44);
        const BarButtonItem barItem = withView ? BarButtonItem::withCustomView(button) : BarButtonItem();
        // A default BarButtonItem carries no view, so the button has no parent here and is
        // deleted.
        if (!withView)
            delete button;
        if (left)
            item.setLeftBarButtonItem(barItem);
        else
            item.setRightBarButtonItem(barItem);

        const QList<BarButtonItem>& items = left ? item.leftBarButtonItems() : item.rightBarButtonItems();
        // With a view the list is the spacer then the view; an empty item still yields the spacer
        // alone.
        QCOMPARE(items.size(), withView ? 2 : 1);
        QVERIFY(items[0].isFixedSpace());
        QCOMPARE(items[0].width(), spacer);
        if (withView)
            QCOMPARE(items[1].customView(), button);
        QVERIFY((left ? item.rightBarButtonItems() : item.leftBarButtonItems()).isEmpty());
    }

    void spacersPullButtonsTowardsTheEdges()
    {
        NavigationBar bar;
        bar.resize(320, NavigationBar::barHeight);
        NavigationItem item;
        auto* back = new QPushButton;
        back->resize(80, 44);
        auto* right = new QPushButton;
        right->resize(50, 44);
        item.setLeftBarButtonItem(BarButtonItem::withCustomView(back));
        item.setRightBarButtonItem(BarButtonItem::withCustomView(right));
        bar.setItem(&item);
        bar.layoutItems();
        // The -10 spacer starts the back button 10 points left of the side margin.
        QCOMPARE(back->x(), NavigationBar::sideMargin - 10);
        // The -5 spacer puts the right button's edge 5 points beyond 320 minus the margin.
        QCOMPARE(right->x() + right->width(), 320 - NavigationBar::sideMargin + 5);
    }
};

QTEST_MAIN(TestSpacing)
#include "tst_spacing.moc"
