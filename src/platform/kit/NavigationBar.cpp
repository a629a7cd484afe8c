/*
 * Draws a title bar and lays out the current navigation item's custom views in a strip barHeight
 * tall at the bottom of the widget: left items from the left margin, right items from the right
 * margin, and a title view centred between them. The layout is redone whenever the item signals
 * changed or the bar resizes; wanted views are reparented into the bar and ones no longer wanted
 * are detached. Without a title view, paintEvent draws the item's plain title text instead.
 */
#include "platform/kit/NavigationBar.h"

#include "platform/kit/NavigationItem.h"
#include "util/Fonts.h"

#include <QPainter>

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent fills the whole rect, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void NavigationBar::setItem(NavigationItem* item)
{
    // Drops every connection from the old item to this bar, not only changed.
    if (current)
        disconnect(current, nullptr, this, nullptr);
    current = item;
    if (current)
        connect(current, &NavigationItem::changed, this, &NavigationBar::layoutItems);
    layoutItems();
}

void NavigationBar::setBackgroundImage(const KitImage& image)
{
    background = image;
    update();
}

void NavigationBar::setBarStyle(int barStyle)
{
    style = barStyle;
    update();
}

void NavigationBar::detach(QWidget* view)
{
    if (view && view->parentWidget() == this) {
        view->hide();
        // Only views still parented here are hidden and unparented; a view already moved elsewhere
        // is left alone.
        view->setParent(nullptr);
    }
}

void NavigationBar::layoutItems()
{
    QList<QWidget*> wanted;
    if (current) {
        for (const BarButtonItem& item : current->leftBarButtonItems())
            if (item.customView())
                wanted.append(item.customView());
        for (const BarButtonItem& item : current->rightBarButtonItems())
            if (item.customView())
                wanted.append(item.customView());
        if (current->titleView())
            wanted.append(current->titleView());
    }
    // Views from the previous layout that the item no longer lists are detached; kept ones are
    // simply placed again below.
    for (const QPointer<QWidget>& view : shown)
        if (view && !wanted.contains(view.data()))
            detach(view);
    shown.clear();

    const int top = height() - barHeight;
    double x = sideMargin;
    double leftEnd = sideMargin;
    double rightStart = width() - sideMargin;
    if (current) {
        for (const BarButtonItem& item : current->leftBarButtonItems()) {
            if (QWidget* view = item.customView()) {
                view->setParent(this);
                view->move(qRound(x), top + (barHeight - view->height()) / 2);
                view->show();
                shown.append(view);
                leftEnd = x + view->width();
            }
            // An item without a custom view still advances x by its width, leaving a gap.
            x += item.width();
        }
        double right = width() - sideMargin;
        for (const BarButtonItem& item : current->rightBarButtonItems()) {
            if (QWidget* view = item.customView()) {
                right -= view->width();
                view->setParent(this);
                view->move(qRound(right), top + (barHeight - view->height()) / 2);
                view->show();
                shown.append(view);
                rightStart = right;
            } else {
                right -= item.width();
            }
        }
        if (QWidget* title = current->titleView()) {
            title->setParent(this);
            const int w = title->width();
            int tx = (width() - w) / 2;
            // Keep the title view clear of the side items when the middle has no room for it.
            if (tx < leftEnd)
                tx = qRound(leftEnd);
            // Example: width 320 and a title 200 wide start at 60; leftEnd 90 moves it to 90; with
            // rightStart 250, 90+200 overflows, and max(90, 50) keeps it at 90, so the left side
            // wins.
            if (tx + w > rightStart)
                tx = qMax(qRound(leftEnd), qRound(rightStart) - w);
            title->move(tx, top + (barHeight - title->height()) / 2);
            title->show();
            shown.append(title);
        }
    }
    update();
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), style == 1 ? QColor(0x22, 0x22, 0x22) : QColor(0xF7, 0xF7, 0xF7));
    background.draw(painter, rect());
    if (current && !current->titleView() && !current->title().isEmpty()) {
        painter.setFont(Fonts::boldSystemFontOfSize(17));
        painter.setPen(style == 1 ? Qt::white : Qt::black);
        // The plain title keeps 80 points clear on each side and is elided to fit the width
        // between.
        const QRect titleRect(80, height() - barHeight, width() - 160, barHeight);
        painter.drawText(titleRect, Qt::AlignCenter,
            painter.fontMetrics().elidedText(current->title(), Qt::ElideRight, titleRect.width()));
    }
}

void NavigationBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutItems();
}
