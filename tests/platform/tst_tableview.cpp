#include "ScreenProbe.h"

#include "platform/kit/DragHandoff.h"
#include "platform/kit/KitView.h"
#include "platform/kit/SegmentedControl.h"
#include "platform/kit/TableView.h"

#include <QLabel>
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
// One section of many rows, each cell with a label naming its row; every third row is 80 high,
// the others the table's row height (55).
class ManyRows : public TableViewDataSource, public TableViewDelegate {
public:
    int rows = 12000;
    int made = 0;
    int asked = 0;
    QList<IndexPath> selected;
    int numberOfRowsInSection(TableView*, int) override { return rows; }
    TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override
    {
        ++asked;
        TableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        if (!cell) {
            cell = new TableViewCell(QStringLiteral("row"));
            auto* label = new QLabel(cell->contentView());
            TableViewCell::setTag(label, 1);
            ++made;
        }
        qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, 1))->setText(QString::number(indexPath.row));
        return cell;
    }
    double heightForRowAtIndexPath(TableView*, const IndexPath& indexPath) override
    {
        return indexPath.row % 3 == 2 ? 80 : -1;
    }
    void didSelectRowAtIndexPath(TableView*, const IndexPath& indexPath) override { selected.append(indexPath); }

    // The top of row r: two rows of 55 and one of 80 in every three.
    static int top(int r) { return r / 3 * 190 + (r % 3) * 55; }
};

// A table 320 wide in window (rows of 55 where the delegate gives no height), loaded from rows.
template <typename Source>
TableView* loadedTable(QWidget* window, Source& rows, int height)
{
    auto* table = new TableView(QRect(0, 0, 320, height), window);
    table->setRowHeight(55);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->reloadData();
    return table;
}

// The row a cell shows, by its label.
int rowShown(TableViewCell* cell)
{
    auto* label = cell ? qobject_cast<QLabel*>(TableViewCell::viewWithTag(cell, 1)) : nullptr;
    return label ? label->text().toInt() : -1;
}

// Every row that has a cell has the cell showing it, at its place; the rows in view have cells.
void checkCells(const TableView& table)
{
    const int offset = qRound(table.contentOffset().y());
    for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
        const QRect rect = table.rectForRowAtIndexPath({ 0, r });
        TableViewCell* cell = table.cellForRowAtIndexPath({ 0, r });
        const bool inView = rect.bottom() >= offset && rect.top() < offset + table.height();
        if (inView)
            QVERIFY2(cell && cell->isVisibleTo(cell->parentWidget()), qPrintable(QString::number(r)));
        if (!cell)
            continue;
        QCOMPARE(rowShown(cell), r);
        QCOMPARE(cell->geometry(), rect);
    }
}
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
            QList<TableViewCell*> cells { new TableViewCell(QStringLiteral("row")),
                new TableViewCell(QStringLiteral("row")) };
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
        auto* table = loadedTable(&window, rows, 200);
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
        auto* table = loadedTable(&window, rows, 200);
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

    // A reload of 12,000 rows makes cells for the rows in view and a margin only, yet knows every
    // row's place from the heights alone.
    void manyRowsGetCellsInViewOnly()
    {
        ManyRows rows;
        QWidget window;
        TableView* table = loadedTable(&window, rows, 504);
        QCOMPARE(table->numberOfRowsInSection(0), 12000);
        QCOMPARE(table->contentHeight(), 4000 * 190.0);
        QCOMPARE(table->rectForRowAtIndexPath({ 0, 11999 }), QRect(0, ManyRows::top(11999), 320, 80));
        QCOMPARE(table->rectForRowAtIndexPath({ 0, 7000 }), QRect(0, ManyRows::top(7000), 320, 55));
        QVERIFY2(rows.made <= 2 * 504 / 55 + 2, qPrintable(QString::number(rows.made)));
        QCOMPARE(table->visibleCells().size(), rows.made);
        QVERIFY(!table->cellForRowAtIndexPath({ 0, 11999 }));
        checkCells(*table);

        // A second reload takes the same cells again.
        const int made = rows.made;
        table->reloadData();
        QCOMPARE(rows.made, made);
        checkCells(*table);
    }

    // Scrolling, by the program, by dragging or with the wheel, gives the rows coming into view the
    // cells of the rows that left it: no new cells, and each shows its own row.
    void scrollingReusesCells()
    {
        ManyRows rows;
        QWidget window;
        window.resize(320, 504);
        auto* table = loadedTable(&window, rows, 504);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The band (two views high) never holds more than this many rows.
        const int mostCells = 2 * 504 / 55 + 2;

        for (const int offset : { 55 * 3, 190 * 2000 + 17, 4000 * 190 - 504, 190 * 10, 0 }) {
            table->setContentOffset(QPointF(0, offset));
            QCOMPARE(table->contentOffset().y(), double(offset));
            checkCells(*table);
        }
        QVERIFY2(rows.made <= mostCells, qPrintable(QString::number(rows.made)));
        QVERIFY(rows.asked > 3 * mostCells);

        // Dragging row by row and turning the wheel.
        table->setContentOffset(QPointF(0, 190 * 1000));
        ScreenProbe::drag(table->viewport(), QPoint(0, -300), 10, 10);
        QVERIFY(table->contentOffset().y() > 190 * 1000 + 200);
        checkCells(*table);
        const double dragged = table->contentOffset().y();
        ScreenProbe::wheel(table->visibleCells().at(table->visibleCells().size() / 2), QPoint(0, -120));
        QVERIFY(table->contentOffset().y() > dragged);
        checkCells(*table);
        QVERIFY2(rows.made <= mostCells, qPrintable(QString::number(rows.made)));

        // A tap selects the row under it.
        table->setContentOffset(QPointF(0, ManyRows::top(9001)));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(100, 55 + 10));
        QCOMPARE(rows.selected, (QList<IndexPath> { { 0, 9002 } }));
        QVERIFY(table->cellForRowAtIndexPath({ 0, 9002 })->isSelected());
        // Scrolled away and back, a reused cell shows the selection of its own row only.
        table->setContentOffset(QPointF(0, 0));
        for (TableViewCell* cell : table->visibleCells())
            QVERIFY(!cell->isSelected());
        table->setContentOffset(QPointF(0, ManyRows::top(9001)));
        QVERIFY(table->cellForRowAtIndexPath({ 0, 9002 })->isSelected());
        QVERIFY(!table->cellForRowAtIndexPath({ 0, 9001 })->isSelected());
    }

    // Fewer rows, a taller table, and a reload with fewer rows than before: the cells follow.
    void resizeAndShrinkingReload()
    {
        ManyRows rows;
        QWidget window;
        window.resize(320, 900);
        auto* table = loadedTable(&window, rows, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        table->setContentOffset(QPointF(0, 190 * 3000));
        table->resize(320, 900);
        QCOMPARE(table->cellForRowAtIndexPath({ 0, 9000 })->width(), 320);
        QVERIFY(table->cellForRowAtIndexPath({ 0, 9000 + 3 * 900 / 190 }));
        checkCells(*table);
        rows.rows = 4;
        table->reloadData();
        QCOMPARE(table->contentOffset().y(), 0.0);
        QCOMPARE(table->visibleCells().size(), 4);
        checkCells(*table);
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
