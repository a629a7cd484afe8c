#include "ScreenProbe.h"

#include "platform/kit/DragHandoff.h"
#include "platform/kit/KitView.h"
#include "platform/kit/SegmentedControl.h"
#include "platform/kit/TableView.h"

#include <QPushButton>
#include <QtTest>

namespace {
// Two sections: section 0 with a 30-point header and two rows of 40, section 1 with three rows of
// the table's row height (55).
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    int made = 0;
    QList<IndexPath> selected;
    int scrolled = 0;
    int numberOfSectionsInTableView(TableView*) override { return 2; }
    int numberOfRowsInSection(TableView*, int section) override { return section == 0 ? 2 : 3; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override
    {
        TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        if (!cell) {
            cell = new TableViewCell(QStringLiteral("row"));
            ++made;
        }
        cell->setObjectName(QStringLiteral("%1.%2").arg(indexPath.section).arg(indexPath.row));
        return cell;
    }
    double heightForRowAtIndexPath(TableView*, const IndexPath& indexPath) override
    {
        return indexPath.section == 0 ? 40 : -1;
    }
    double heightForHeaderInSection(TableView*, int section) override { return section == 0 ? 30 : 0; }
    QWidget* viewForHeaderInSection(TableView*, int section) override
    {
        return section == 0 ? new QWidget : nullptr;
    }
    void didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath) override { selected.append(indexPath); }
    void scrollViewDidScroll(TableView*) override { ++scrolled; }
};
} // namespace

class TestTableView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsStackUnderHeadersAndCellsAreReused()
    {
        Rows rows;
        TableView table(QRect(0, 0, 320, 200));
        table.setRowHeight(55);
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.reloadData();
        QCOMPARE(table.rectForRowAtIndexPath({ 0, 0 }), QRect(0, 30, 320, 40));
        QCOMPARE(table.rectForRowAtIndexPath({ 1, 0 }), QRect(0, 110, 320, 55));
        QCOMPARE(table.contentHeight(), 110 + 3 * 55.0);
        QCOMPARE(table.cellForRowAtIndexPath({ 1, 2 })->objectName(), QStringLiteral("1.2"));
        QVERIFY(!table.cellForRowAtIndexPath({ 1, 3 }));
        QCOMPARE(rows.made, 5);
        table.reloadData();
        QCOMPARE(rows.made, 5);
        QCOMPARE(table.visibleCells().size(), 5);
    }

    // A data source that keeps its cells and hands the same ones back at every reload: a shown cell
    // is never also offered for reuse.
    void keptCellsShownAgainAreNotOfferedForReuse()
    {
        struct Kept : TableViewDataSource {
            QList<TableViewCell*> cells { new TableViewCell(QStringLiteral("row")), new TableViewCell(QStringLiteral("row")) };
            int numberOfRowsInSection(TableView*, int) override { return int(cells.size()); }
            TableViewCell* cellForRowAtIndexPath(TableView*, const IndexPath& indexPath) override
            {
                return cells.at(indexPath.row);
            }
        } kept;
        TableView table(QRect(0, 0, 320, 200));
        table.setDataSource(&kept);
        table.reloadData();
        table.reloadData();
        QCOMPARE(table.cellForRowAtIndexPath({ 0, 1 }), kept.cells.at(1));
        QVERIFY(!table.dequeueReusableCellWithIdentifier(QStringLiteral("row")));
    }

    void tapSelectsDragScrolls()
    {
        Rows rows;
        QWidget window;
        window.resize(320, 200);
        auto* table = new TableView(QRect(0, 0, 320, 200), &window);
        table->setRowHeight(55);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->reloadData();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(100, 130));
        QCOMPARE(rows.selected, (QList<IndexPath> { { 1, 0 } }));
        QVERIFY(table->cellForRowAtIndexPath({ 1, 0 })->isSelected());

        // A drag upwards scrolls the content and selects nothing.
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, QPoint(100, 180));
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), table->viewport()->mapToGlobal(QPointF(100, 100)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(rows.selected.size(), 1);
        QVERIFY(table->contentOffset().y() > 0);
        QVERIFY(rows.scrolled > 0);
    }

    // A drag that begins on a button inside a row scrolls the table (the button gives no click and
    // no row is chosen); the wheel over a row scrolls it too, up to its end.
    void dragFromAButtonAndWheelScroll()
    {
        Rows rows;
        QWidget window;
        window.resize(320, 200);
        auto* table = new TableView(QRect(0, 0, 320, 200), &window);
        table->setRowHeight(55);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->reloadData();
        auto* button = new QPushButton(QStringLiteral("删除"), table->cellForRowAtIndexPath({ 1, 1 }));
        button->setGeometry(200, 10, 80, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicks(button, &QPushButton::clicked);

        ScreenProbe::drag(button, QPoint(0, -60), 4, 10);
        QCOMPARE(clicks.size(), 0);
        QVERIFY(rows.selected.isEmpty());
        QVERIFY2(table->contentOffset().y() >= 60 - 2 * DragHandoff::handoffDistance,
            qPrintable(QString::number(table->contentOffset().y())));

        table->setContentOffset(QPointF(0, 0));
        ScreenProbe::wheel(table->cellForRowAtIndexPath({ 0, 1 }), QPoint(0, -120));
        QVERIFY(table->contentOffset().y() > 0);
        for (int turn = 0; turn < 5; ++turn)
            ScreenProbe::wheel(table->cellForRowAtIndexPath({ 0, 1 }), QPoint(0, -120));
        QCOMPARE(table->contentOffset().y(), 275.0 - 200);

        // A tap on the button is still a click.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
    }

    void highlightLetsSelectedBackgroundShowThrough()
    {
        TableViewCell cell(QStringLiteral("row"));
        cell.resize(320, 55);
        auto* white = new KitView(QRect(0, 0, 320, 55), Qt::white, 3, cell.contentView());
        cell.setSelectedBackgroundView(new KitView(QRect(0, 0, 320, 55), QColor(0xF1F1F1), 3));
        cell.setHighlighted(true);
        QVERIFY(white->isFillSuspended());
        QVERIFY(!cell.selectedBackgroundView()->isHidden());
        cell.setHighlighted(false);
        QVERIFY(!white->isFillSuspended());
        QVERIFY(cell.selectedBackgroundView()->isHidden());
    }

    void segmentedControlReportsTapsOnly()
    {
        SegmentedControl control({ QStringLiteral("线路"), QStringLiteral("站点") });
        control.resize(110, 25);
        control.setSelectedSegmentIndex(0);
        QSignalSpy changed(&control, &SegmentedControl::valueChanged);
        control.setSelectedSegmentIndex(1);
        control.setSelectedSegmentIndex(0);
        QCOMPARE(changed.size(), 0);
        QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(20, 12)); // already selected
        QCOMPARE(changed.size(), 0);
        QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(90, 12));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QCOMPARE(control.selectedSegmentIndex(), 1);
    }
};

QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
