#include "platform/kit/TableView.h"

#include <QMouseEvent>
#include <QScrollBar>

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
    setWidgetResizable(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
    content->resize(contentsRect().width(), 0);
    new DragHandoff(content, this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (delegate)
            delegate->scrollViewDidScroll(this);
    });
}

TableView::~TableView() = default;

void TableView::reloadData()
{
    pressedCell = nullptr;
    for (Section& section : sections) {
        delete section.header;
        for (const QPointer<TableViewCell>& cell : std::as_const(section.cells)) {
            if (!cell)
                continue;
            cell->hide();
            cell->setHighlighted(false);
            cell->setSelected(false);
            reusable.insert(cell->reuseIdentifier(), cell);
        }
    }
    sections.clear();
    if (!dataSource) {
        content->resize(contentsRect().width(), 0);
        return;
    }
    const int width = contentsRect().width();
    int y = 0;
    const int sectionCount = dataSource->numberOfSectionsInTableView(this);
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
        const int rows = dataSource->numberOfRowsInSection(this, s);
        for (int r = 0; r < rows; ++r) {
            const IndexPath indexPath { s, r };
            double height = delegate ? delegate->heightForRowAtIndexPath(this, indexPath) : -1;
            if (height < 0)
                height = rowHeight;
            const QRect rowRect(0, y, width, qRound(height));
            TableViewCell* cell = dataSource->cellForRowAtIndexPath(this, indexPath);
            if (cell) {
                // A cell the data source kept and hands back again is no longer free.
                reusable.remove(cell->reuseIdentifier(), cell);
                cell->setParent(content);
                cell->setGeometry(rowRect);
                cell->show();
            }
            section.cells.append(cell);
            section.rowRects.append(rowRect);
            y += rowRect.height();
        }
        y += delegate ? qRound(delegate->heightForFooterInSection(this, s)) : 0;
        sections.append(section);
    }
    content->resize(width, y);
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& identifier)
{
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
    return section >= 0 && section < sections.size() ? int(sections.at(section).cells.size()) : 0;
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section))
        return nullptr;
    return sections.at(indexPath.section).cells.at(indexPath.row);
}

QRect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const
{
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section))
        return {};
    return sections.at(indexPath.section).rowRects.at(indexPath.row);
}

QList<TableViewCell*> TableView::visibleCells() const
{
    QList<TableViewCell*> cells;
    for (const Section& section : sections) {
        for (const QPointer<TableViewCell>& cell : section.cells) {
            if (cell)
                cells.append(cell);
        }
    }
    return cells;
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath)
{
    for (TableViewCell* cell : visibleCells())
        cell->setSelected(false);
    if (TableViewCell* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(true);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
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
    layoutWidths();
}

void TableView::layoutWidths()
{
    const int width = contentsRect().width();
    content->resize(width, content->height());
    for (Section& section : sections) {
        if (section.header)
            section.header->resize(width, section.header->height());
        for (int r = 0; r < section.cells.size(); ++r) {
            section.rowRects[r].setWidth(width);
            if (section.cells.at(r))
                section.cells.at(r)->resize(width, section.rowRects.at(r).height());
        }
    }
}

IndexPath TableView::indexPathAt(const QPoint& viewportPoint, bool* found) const
{
    const QPoint point = content->mapFrom(viewport(), viewportPoint);
    for (int s = 0; s < sections.size(); ++s) {
        for (int r = 0; r < sections.at(s).rowRects.size(); ++r) {
            if (sections.at(s).rowRects.at(r).contains(point)) {
                *found = true;
                return { s, r };
            }
        }
    }
    *found = false;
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
    if (pressedCell && pressedCell != cell)
        pressedCell->setHighlighted(false);
    if (!cell || cell != pressedCell)
        return;
    selectRowAtIndexPath(indexPath);
    cell->setHighlighted(false);
    if (delegate)
        delegate->didSelectRowAtIndexPath(this, indexPath);
}

bool TableView::canScroll() const
{
    return isVisible() && verticalScrollBar()->maximum() > 0;
}

void TableView::beginHandedDrag(const QPointF& globalPos, quint64 timestamp)
{
    Q_UNUSED(timestamp)
    if (pressedCell)
        pressedCell->setHighlighted(false);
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
