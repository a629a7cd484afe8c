/*
 * Lays out a sectioned list of rows and keeps widgets only for rows near the visible part.
 * reloadData asks the data source and delegate for counts and heights and stores each section's
 * row tops. layoutCells then keeps cells for the rows in a band around the view, recycling the
 * rest into a pool keyed by reuse identifier. The vertical scroll bar holds the offset: each
 * change relayouts cells and tells the delegate. Drags, its own or handed over by DragHandoff from
 * a child, scroll it; a tap that ends on the pressed row selects it.
 */
#include "platform/kit/TableView.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {
// How far a press may move before it counts as a drag instead of a tap.
constexpr int dragThreshold = 8;
}

TableView::TableView(const QRect& frame, QWidget* parent)
    : QScrollArea(parent)
    , content(new QWidget)
{
    setGeometry(frame);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget is not resized by the scroll area. reloadData and layoutWidths size it,
    // and its height sets the scroll range.
    setWidgetResizable(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
    content->resize(contentsRect().width(), 0);
    // Presses that begin on children inside the content can become this view's drag through the
    // Target methods below.
    new DragHandoff(content, this);
    // Every offset change, whether from a drag, setContentOffset or the scroll bar, goes through
    // here. Cells therefore follow the scroll without a separate call.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        layoutCells();
        if (delegate)
            delegate->scrollViewDidScroll(this);
    });
}

TableView::~TableView() = default;

void TableView::reloadData()
{
    pressedCell = nullptr;
    selectedRow.reset();
    // Shown cells go back to the pool and headers are deleted, since the table owns headers it has
    // reparented.
    for (const auto& [indexPath, cell] : cells)
        recycle(cell);
    cells.clear();
    for (const Section& section : std::as_const(sections))
        delete section.header;
    sections.clear();
    const int width = contentsRect().width();
    int y = 0;
    const int sectionCount = dataSource ? dataSource->numberOfSectionsInTableView(this) : 0;
    QList<Section> laidOut;
    // Each section lays out as header, rows, footer. Its rowTops holds one entry per row plus the
    // bottom of the last row. For example, starting at y = 0 with a 20 header, two 44 rows and a
    // 10 footer, rowTops is {20, 64, 108} and the next section starts at 118.
    for (int s = 0; s < sectionCount; ++s) {
        Section section;
        const int headerHeight = delegate ? qRound(delegate->heightForHeaderInSection(this, s)) : 0;
        if (delegate) {
            if (QWidget* header = delegate->viewForHeaderInSection(this, s)) {
                header->setParent(content);
                header->setGeometry(0, y, width, headerHeight);
                header->setVisible(headerHeight > 0);
                section.header = header;
            }
        }
        y += headerHeight;
        // Reaching this line means sectionCount is above zero, so a data source exists. Negative
        // counts are treated as empty sections.
        const int rows = qMax(0, dataSource->numberOfRowsInSection(this, s));
        section.rowTops.reserve(rows + 1);
        for (int r = 0; r < rows; ++r) {
            section.rowTops.append(y);
            const double height = delegate ? delegate->heightForRowAtIndexPath(this, { s, r }) : -1;
            // A negative height, or no delegate, falls back to the table's rowHeight.
            y += qRound(height < 0 ? rowHeight : height);
        }
        section.rowTops.append(y);
        y += delegate ? qRound(delegate->heightForFooterInSection(this, s)) : 0;
        laidOut.append(section);
    }
    sections = laidOut;
    content->resize(width, y);
    layoutCells();
}

void TableView::recycle(TableViewCell* cell)
{
    if (!cell)
        return;
    if (cell == pressedCell)
        pressedCell = nullptr;
    cell->hide();
    cell->setHighlighted(false);
    cell->setSelected(false);
    reusable.insert(cell->reuseIdentifier(), cell);
}

void TableView::layoutCells()
{
    // The band: the view's part of the content (with the offset it will settle at), and half a
    // view above and below it.
    const int viewHeight = contentsRect().height();
    // The scroll bar's range can lag behind a fresh content resize, so the offset is clamped to
    // the content's own range. With a 400 view and offset 100, the band runs from -100 to 700.
    const int offset = qBound(0, verticalScrollBar()->value(), qMax(0, content->height() - viewHeight));
    const int bandTop = offset - viewHeight / 2;
    const int bandBottom = offset + viewHeight + viewHeight / 2;
    const auto inBand = [&](const IndexPath& indexPath) {
        // The checks keep a cell whose section or row no longer exists from being looked up out of
        // range.
        if (indexPath.section >= sections.size() || indexPath.row >= numberOfRowsInSection(indexPath.section))
            return false;
        const QList<int>& tops = sections.at(indexPath.section).rowTops;
        return tops.at(indexPath.row + 1) > bandTop && tops.at(indexPath.row) < bandBottom;
    };
    for (auto it = cells.begin(); it != cells.end();) {
        if (inBand(it->first)) {
            ++it;
            continue;
        }
        recycle(it->second);
        it = cells.erase(it);
    }
    if (!dataSource)
        return;
    const int width = content->width();
    for (int s = 0; s < sections.size(); ++s) {
        const QList<int>& tops = sections.at(s).rowTops;
        // The first row whose bottom is below the band's top.
        int r = int(std::upper_bound(tops.begin() + 1, tops.end(), bandTop) - tops.begin()) - 1;
        for (; r < tops.size() - 1 && tops.at(r) < bandBottom; ++r) {
            const IndexPath indexPath { s, r };
            if (cells.contains(indexPath))
                continue;
            // The data source is expected to call dequeueReusableCellWithIdentifier; a null answer
            // leaves the row without a widget.
            TableViewCell* cell = dataSource->cellForRowAtIndexPath(this, indexPath);
            if (!cell)
                continue;
            // A cell the data source kept and hands back again is no longer free.
            reusable.remove(cell->reuseIdentifier(), cell);
            cell->setParent(content);
            cell->setGeometry(0, tops.at(r), width, tops.at(r + 1) - tops.at(r));
            // The selection lives in selectedRow, not in the cells, so a recycled cell gets its
            // selected state back from it here.
            cell->setSelected(indexPath == selectedRow);
            cell->show();
            cells[indexPath] = cell;
        }
    }
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
    // Pool entries are taken one by one until a non-null one appears; null entries are dropped on
    // the way.
    while (reusable.contains(identifier)) {
        auto it = reusable.find(identifier);
        QPointer<TableViewCell> cell = it.value();
        reusable.erase(it);
        if (cell)
            return cell;
    }
    return nullptr;
}

int TableView::numberOfRowsInSection(int section) const
{
    // Rows are the row tops minus the trailing bottom; an unknown section has none.
    return section >= 0 && section < sections.size() ? int(sections.at(section).rowTops.size()) - 1 : 0;
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    const auto it = cells.find(indexPath);
    // Only rows in the band have cells; any other row gives nullptr.
    return it == cells.end() ? nullptr : it->second.data();
}

QRect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section))
        return {};
    const QList<int>& tops = sections.at(indexPath.section).rowTops;
    return QRect(0, tops.at(indexPath.row), content->width(), tops.at(indexPath.row + 1) - tops.at(indexPath.row));
}

QList<TableViewCell*> TableView::visibleCells() const
{
    QList<TableViewCell*> shown;
    for (const auto& [indexPath, cell] : cells) {
        if (cell)
            shown.append(cell);
    }
    return shown;
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath)
{
    // The selection is stored even for a row without a cell, so that row shows as selected once it
    // scrolls into the band.
    selectedRow = indexPath;
    for (const auto& [path, cell] : cells) {
        if (cell)
            cell->setSelected(path == indexPath);
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (selectedRow == indexPath)
        selectedRow.reset();
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath)) {
        cell->setHighlighted(false);
        cell->setSelected(false, animated);
    }
}

QPointF TableView::contentOffset() const
{
    return { double(horizontalScrollBar()->value()), double(verticalScrollBar()->value()) };
}

void TableView::setContentOffset(const QPointF& offset, bool animated)
{
    Q_UNUSED(animated)
    horizontalScrollBar()->setValue(qRound(offset.x()));
    verticalScrollBar()->setValue(qRound(offset.y()));
}

double TableView::contentHeight() const
{
    return content->height();
}

void TableView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Widths follow the view first, so the cells placed by layoutCells get the new width. Heights
    // stay as reloadData set them.
    layoutWidths();
    layoutCells();
}

void TableView::layoutWidths()
{
    const int width = contentsRect().width();
    content->resize(width, content->height());
    for (const Section& section : std::as_const(sections)) {
        if (section.header)
            section.header->resize(width, section.header->height());
    }
    for (const auto& [indexPath, cell] : cells) {
        if (cell)
            cell->resize(width, cell->height());
    }
}

IndexPath TableView::indexPathAt(const QPoint& viewportPoint, bool* found) const
{
    // Mapping into content coordinates takes the scroll into account. Headers and footers are
    // outside every section's first-to-last range and find no row.
    const QPoint point = content->mapFrom(viewport(), viewportPoint);
    *found = false;
    if (point.x() < 0 || point.x() >= content->width())
        return {};
    for (int s = 0; s < sections.size(); ++s) {
        const QList<int>& tops = sections.at(s).rowTops;
        if (point.y() < tops.first() || point.y() >= tops.last())
            continue;
        *found = true;
        // For example, with tops {20, 64, 108} and y = 64, the first top above y is 108 at index
        // 2, giving row 1.
        return { s, int(std::upper_bound(tops.begin(), tops.end(), point.y()) - tops.begin()) - 1 };
    }
    return {};
}

void TableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QScrollArea::mousePressEvent(event);
        return;
    }
    pressing = true;
    dragging = false;
    // The press point and offset are the drag's anchor: later moves scroll by the distance from
    // them.
    pressPoint = viewport()->mapFrom(this, event->position().toPoint());
    pressScroll = verticalScrollBar()->value();
    bool found = false;
    const IndexPath indexPath = indexPathAt(pressPoint, &found);
    pressedCell = found ? cellForRowAtIndexPath(indexPath) : nullptr;
    if (pressedCell)
        pressedCell->setHighlighted(true);
    event->accept();
}

void TableView::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressing) {
        QScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint point = viewport()->mapFrom(this, event->position().toPoint());
    // A move of more than 8 (Manhattan) turns the press into a drag and drops the highlight, so
    // the release will not select.
    if (!dragging && (point - pressPoint).manhattanLength() > dragThreshold) {
        dragging = true;
        if (pressedCell)
            pressedCell->setHighlighted(false);
    }
    if (dragging)
        verticalScrollBar()->setValue(pressScroll - (point.y() - pressPoint.y()));
    event->accept();
}

void TableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressing) {
        QScrollArea::mouseReleaseEvent(event);
        return;
    }
    pressing = false;
    event->accept();
    if (dragging)
        return;
    const QPoint point = viewport()->mapFrom(this, event->position().toPoint());
    bool found = false;
    const IndexPath indexPath = indexPathAt(point, &found);
    QPointer<TableViewCell> cell = found ? cellForRowAtIndexPath(indexPath) : nullptr;
    // A release on another row, or on no row, only clears the pressed highlight.
    if (pressedCell && pressedCell != cell)
        pressedCell->setHighlighted(false);
    if (!cell || cell != pressedCell)
        return;
    // The selection is made before the delegate hears of it, so the delegate sees the row already
    // selected.
    selectRowAtIndexPath(indexPath);
    cell->setHighlighted(false);
    if (delegate)
        delegate->didSelectRowAtIndexPath(this, indexPath);
}

bool TableView::canScroll() const
{
    // A hidden table, or content no taller than the view, leaves the drag with the child.
    return isVisible() && verticalScrollBar()->maximum() > 0;
}

void TableView::beginHandedDrag(const QPointF& globalPos, quint64 timestamp)
{
    Q_UNUSED(timestamp)
    if (pressedCell)
        pressedCell->setHighlighted(false);
    // A handed drag never becomes a tap, so the pressed cell is dropped and no release can select.
    pressedCell = nullptr;
    pressing = true;
    dragging = true;
    pressPoint = viewport()->mapFromGlobal(globalPos.toPoint());
    pressScroll = verticalScrollBar()->value();
}

void TableView::moveHandedDrag(const QPointF& globalPos)
{
    if (!dragging)
        return;
    const QPoint point = viewport()->mapFromGlobal(globalPos.toPoint());
    verticalScrollBar()->setValue(pressScroll - (point.y() - pressPoint.y()));
}

void TableView::endHandedDrag(const QPointF& globalPos, quint64 timestamp)
{
    Q_UNUSED(timestamp)
    moveHandedDrag(globalPos);
    pressing = false;
    dragging = false;
}
