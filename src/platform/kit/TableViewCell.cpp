/*
 * Keeps a cell's layers in order. The content view and the two background views are kept at the
 * cell's full bounds on each resize. updateStateViews picks which background shows and lowers both
 * backgrounds. While the cell is highlighted or selected and has a selected background, it
 * switches off the fills of the content's descendants and records them in unfilled, then turns
 * them back on once the cell is neither. The cell's own fill colour is painted beneath all its
 * children.
 */
#include "platform/kit/TableViewCell.h"

#include "platform/kit/KitView.h"
#include "platform/kit/ViewTag.h"

#include <QPainter>

TableViewCell::TableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent)
    , identifier(reuseIdentifier)
    , content(new QWidget(this))
{
    // The content view starts at the cell's bounds, and resizeEvent keeps it there afterwards.
    content->setGeometry(rect());
}

void TableViewCell::setBackgroundView(QWidget* view)
{
    // The cell owns its background, so the previous view is deleted; passing nullptr only removes
    // it.
    delete background;
    background = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
    }
    updateStateViews();
}

void TableViewCell::setSelectedBackgroundView(QWidget* view)
{
    delete selectedBackground;
    selectedBackground = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
    }
    updateStateViews();
}

void TableViewCell::setBackgroundColor(const QColor& color)
{
    fill = color;
    update();
}

void TableViewCell::setHighlighted(bool value)
{
    // An unchanged state returns early, so the descendants are not scanned again for nothing.
    if (highlighted == value)
        return;
    highlighted = value;
    updateStateViews();
}

void TableViewCell::setSelected(bool value, bool animated)
{
    Q_UNUSED(animated)
    if (selected == value)
        return;
    selected = value;
    updateStateViews();
}

void TableViewCell::updateStateViews()
{
    const bool marked = highlighted || selected;
    if (background) {
        // The plain background is hidden only when the cell is marked and a selected background
        // can take its place; a highlighted cell without one keeps its plain background.
        background->setVisible(!marked || !selectedBackground);
        background->lower();
    }
    if (selectedBackground) {
        selectedBackground->setVisible(marked);
        selectedBackground->lower();
    }
    // The empty check makes the scan run once per marked spell: a cell that is highlighted and
    // then selected does not record its children twice.
    if (marked && selectedBackground && unfilled.isEmpty()) {
        for (QWidget* child : content->findChildren<QWidget*>()) {
            // KitViews suspend their own fill. Views already suspended are skipped, so restoring
            // later does not resume a fill someone else suspended.
            if (auto* view = qobject_cast<KitView*>(child); view && !view->isFillSuspended()) {
                view->setFillSuspended(true);
                unfilled.append(view);
            } else if (child->autoFillBackground()) {
                child->setAutoFillBackground(false);
                unfilled.append(child);
            }
        }
    } else if (!marked) {
        // QPointer entries whose views were deleted meanwhile are null and are skipped by both
        // branches.
        for (const QPointer<QWidget>& child : std::as_const(unfilled)) {
            if (auto* view = qobject_cast<KitView*>(child.data()))
                view->setFillSuspended(false);
            else if (child)
                child->setAutoFillBackground(true);
        }
        unfilled.clear();
    }
    // Raising the content last keeps it above both backgrounds, whatever order the lower() calls
    // left them in.
    content->raise();
    update();
}

void TableViewCell::setTag(QWidget* view, int tag)
{
    ViewTag::setTag(view, tag);
}

QWidget* TableViewCell::viewWithTag(QWidget* root, int tag)
{
    return ViewTag::viewWithTag(root, tag);
}

void TableViewCell::resizeEvent(QResizeEvent* event)
{
    content->setGeometry(rect());
    if (background)
        background->setGeometry(rect());
    if (selectedBackground)
        selectedBackground->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void TableViewCell::paintEvent(QPaintEvent*)
{
    // The default fill is transparent, so a cell without a background colour paints nothing
    // itself.
    if (fill.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), fill);
}
