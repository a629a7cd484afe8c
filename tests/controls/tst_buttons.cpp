/*
 * Checks the custom buttons through what they do. UIButtonEx's touch area grows by its edge
 * insets, which is checked both through pointInside and through real clicks sent to the window. A
 * view stacked in front still keeps its presses. UIValueButton keeps the index path it is given,
 * and UIButtonWithLine paints its lines without adding child widgets.
 */
#include "controls/UIButtonEx.h"
#include "controls/UIButtonWithLine.h"
#include "controls/UIValueButton.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestButtons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void touchAreaGrowsByTheInsets_data()
    {
        // The button sits at (100, 50), 40 x 30; points are in the parent's coordinates.
        QTest::addColumn<QMarginsF>("insets"); // left, top, right, bottom
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("hits");
        // Point x 75 lies 25 left of the button's edge at 100, and a left inset of 30 reaches to x
        // 70, so it hits. Without insets it misses, and x 65 (35 left) lies beyond even the inset.
        QTest::newRow("25 left, left inset 30") << QMarginsF(30, 0, 0, 0) << QPoint(75, 60) << true;
        QTest::newRow("25 left, no insets") << QMarginsF() << QPoint(75, 60) << false;
        QTest::newRow("35 left, left inset 30") << QMarginsF(30, 0, 0, 0) << QPoint(65, 60) << false;
        QTest::newRow("inside, no insets") << QMarginsF() << QPoint(120, 60) << true;
        // The button spans x 100 to 140 and y 50 to 80. A bottom inset of 20 stretches it to y
        // 100, so y 95 hits. A top inset of 10 only reaches y 40, so y 35 misses. A right inset of
        // 10 reaches x 150, so x 148 hits.
        QTest::newRow("below, map screen's swap insets") << QMarginsF(30, 10, 10, 20) << QPoint(120, 95) << true;
        QTest::newRow("above, map screen's swap insets") << QMarginsF(30, 10, 10, 20) << QPoint(120, 35) << false;
        QTest::newRow("right, map screen's swap insets") << QMarginsF(30, 10, 10, 20) << QPoint(148, 60) << true;
    }
    void touchAreaGrowsByTheInsets()
    {
        QFETCH(QMarginsF, insets);
        QFETCH(QPoint, point);
        QFETCH(bool, hits);
        QWidget parent;
        parent.resize(320, 200);
        auto* button = new UIButtonEx(QRect(100, 50, 40, 30), &parent);
        // With no insets set, the touch area starts equal to the geometry.
        QCOMPARE(button->touchEdgeInsets(), QMarginsF());
        button->setTouchEdgeInsets(insets);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        // pointInside takes the button's own coordinates, hence the mapping from the parent's.
        QCOMPARE(button->pointInside(button->mapFromParent(QPointF(point))), hits);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // Through the window, so the press goes to the view under it as a real one would.
        QTest::mouseClick(parent.windowHandle(), Qt::LeftButton, {}, point);
        QCOMPARE(clicked.count(), hits ? 1 : 0);
    }

    void aViewInFrontKeepsItsPresses()
    {
        QWidget parent;
        parent.resize(320, 200);
        auto* button = new UIButtonEx(QRect(100, 50, 40, 30), &parent);
        button->setTouchEdgeInsets(QMarginsF(30, 0, 0, 0));
        auto* front = new QPushButton(&parent);
        // The front button covers x 60 to 90, so x 80 lies both on it and inside the other
        // button's widened area (x 70 to 100). Created later, the front button is stacked above
        // and must keep the press.
        front->setGeometry(60, 50, 30, 30);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QSignalSpy buttonClicked(button, &QAbstractButton::clicked);
        QSignalSpy frontClicked(front, &QAbstractButton::clicked);
        QTest::mouseClick(parent.windowHandle(), Qt::LeftButton, {}, QPoint(80, 60));
        QCOMPARE(frontClicked.count(), 1);
        QCOMPARE(buttonClicked.count(), 0);
    }

    void valueButtonCarriesItsRow()
    {
        UIValueButton button(QRect(265, 10, 40, 30));
        button.setIndexPath(IndexPath { 0, 3 });
        QCOMPARE(button.indexPath(), (IndexPath { 0, 3 }));
    }

    void lineButtonDrawsTwoHairlines()
    {
        UIButtonWithLine button(QRect(0, 0, 100, 44));
        button.setBackgroundColor(Qt::white);
        const QImage first = button.grab().toImage();
        const QImage again = button.grab().toImage();
        QCOMPARE(first, again); // redrawing adds nothing
        // No child widgets: the lines are painted, not added as views.
        QVERIFY(button.findChildren<QWidget*>().isEmpty());
        const QColor lightGray(0xAA, 0xAA, 0xAA);
        // Only the top and bottom rows carry the gray line; the middle row keeps the white
        // background.
        QCOMPARE(QColor(first.pixel(50, 0)), lightGray);
        QCOMPARE(QColor(first.pixel(50, first.height() - 1)), lightGray);
        QCOMPARE(QColor(first.pixel(50, first.height() / 2)), QColor(Qt::white));
    }
};

QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
