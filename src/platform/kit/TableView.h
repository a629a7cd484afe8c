#pragma once

#include "platform/kit/DragHandoff.h"
#include "platform/kit/TableViewCell.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QScrollArea>

#include <map>
#include <optional>

class TableView;

// A row address: section and row within it.
struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

// Where a table gets its rows.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView* tableView)
    {
        Q_UNUSED(tableView)
        return 1;
    }
    virtual int numberOfRowsInSection(TableView* tableView, int section) = 0;
    // A cell for the row: one taken back with dequeueReusableCellWithIdentifier, or a new one.
    virtual TableViewCell* cellForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) = 0;
};

// What a table asks about its look and tells about taps and scrolling. Every operation is optional.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // A negative height means "the table's rowHeight".
    virtual double heightForRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
        return -1;
    }
    virtual double heightForHeaderInSection(TableView* tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return 0;
    }
    virtual double heightForFooterInSection(TableView* tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return 0;
    }
    // The table takes the view; nullptr for none.
    virtual QWidget* viewForHeaderInSection(TableView* tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return nullptr;
    }
    virtual void didSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
    }
    virtual void scrollViewDidScroll(TableView* tableView) { Q_UNUSED(tableView) }
};

// A plain-style table: sections of rows, one under the other, each section with an optional header
// and footer. Rows are cells from the data source, placed at full width; a tap (press and release
// on one row without dragging) selects the row and tells the delegate. The content scrolls with
// the wheel and by dragging (also a drag that begins on a button inside a cell, DragHandoff); no
// scroll bars and no separators are drawn, and the background is clear.
//
// Only the rows in view, and half a view above and below it, have cells: a reload asks the
// delegate for every row's height (a table of row offsets) but the data source for the cells of
// those rows only, and scrolling asks for the rows coming into that band. Cells of rows leaving
// it, and all cells at a reload, are kept for reuse under their identifier, so a data source
// hands out each cell for one row at a time.
class TableView : public QScrollArea, private DragHandoff::Target {
    Q_OBJECT
public:
    explicit TableView(const QRect& frame, QWidget* parent = nullptr);
    ~TableView() override;

    void setDataSource(TableViewDataSource* source) { dataSource = source; }
    void setDelegate(TableViewDelegate* value) { delegate = value; }
    void setRowHeight(double height) { rowHeight = height; }

    void reloadData();
    [[nodiscard]] TableViewCell* dequeueReusableCellWithIdentifier(const QString& identifier);

    [[nodiscard]] int numberOfSections() const { return int(sections.size()); }
    [[nodiscard]] int numberOfRowsInSection(int section) const;
    // The cell of the row, or nullptr when the row is out of the band that has cells.
    [[nodiscard]] TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const;
    // In the content's coordinates.
    [[nodiscard]] QRect rectForRowAtIndexPath(const IndexPath& indexPath) const;
    [[nodiscard]] QList<TableViewCell*> visibleCells() const;

    void selectRowAtIndexPath(const IndexPath& indexPath);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    [[nodiscard]] QPointF contentOffset() const;
    void setContentOffset(const QPointF& offset, bool animated = false);
    [[nodiscard]] double contentHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool tracksOwnPress() const override { return pressing; }
    bool canScroll() const override;
    void beginHandedDrag(const QPointF& globalPos, quint64 timestamp) override;
    void moveHandedDrag(const QPointF& globalPos) override;
    void endHandedDrag(const QPointF& globalPos, quint64 timestamp) override;

    struct Section {
        QPointer<QWidget> header;
        // The content's y of each row's top, and of the last row's bottom at the end.
        QList<int> rowTops;
    };
    [[nodiscard]] IndexPath indexPathAt(const QPoint& viewportPoint, bool* found) const;
    void layoutWidths();
    // Gives cells to the rows in the band and takes them from the rows that left it.
    void layoutCells();
    void recycle(TableViewCell* cell);

    TableViewDataSource* dataSource = nullptr;
    TableViewDelegate* delegate = nullptr;
    double rowHeight = 44;
    QWidget* content;
    QList<Section> sections;
    std::map<IndexPath, QPointer<TableViewCell>> cells; // the rows that have cells
    std::optional<IndexPath> selectedRow;
    QMultiHash<QString, QPointer<TableViewCell>> reusable;
    // Pointer tracking of a tap or a drag.
    bool pressing = false;
    bool dragging = false;
    QPoint pressPoint;
    int pressScroll = 0;
    QPointer<TableViewCell> pressedCell;
};
