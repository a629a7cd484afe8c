/*
 * Holds what the title bar shows for one screen and signals changed() after every setter. Each
 * view handed in, as the title view or as a bar item's custom view, is recorded once in owned and
 * deleted when the item is destroyed, even if it was replaced earlier.
 */
#include "platform/kit/NavigationItem.h"

#include "platform/kit/Spacing.h"

NavigationItem::NavigationItem(QObject* parent)
    : QObject(parent)
{
}

NavigationItem::~NavigationItem()
{
    // A view already deleted elsewhere has a null QPointer here, and deleting null does nothing.
    for (const QPointer<QWidget>& view : owned)
        delete view.data();
}

void NavigationItem::adopt(QWidget* view)
{
    if (view && !owned.contains(view))
        owned.append(view);
}

void NavigationItem::setTitle(const QString& title)
{
    titleText = title;
    Q_EMIT changed();
}

void NavigationItem::setTitleView(QWidget* view)
{
    adopt(view);
    titleWidget = view;
    Q_EMIT changed();
}

void NavigationItem::setLeftBarButtonItem(const BarButtonItem& item)
{
    setLeftBarButtonItems(Spacing::leftBarButtonItems(item));
}

void NavigationItem::setRightBarButtonItem(const BarButtonItem& item)
{
    setRightBarButtonItems(Spacing::rightBarButtonItems(item));
}

void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItem>& items)
{
    for (const BarButtonItem& item : items)
        adopt(item.customView());
    leftItems = items;
    Q_EMIT changed();
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem>& items)
{
    for (const BarButtonItem& item : items)
        adopt(item.customView());
    rightItems = items;
    Q_EMIT changed();
}

QWidget* NavigationItem::leftBarButtonView() const
{
    // Items without a custom view are passed over; an empty list, or one with no views at all,
    // answers nullptr.
    for (const BarButtonItem& item : leftItems)
        if (item.customView())
            return item.customView();
    return nullptr;
}

QWidget* NavigationItem::rightBarButtonView() const
{
    for (const BarButtonItem& item : rightItems)
        if (item.customView())
            return item.customView();
    return nullptr;
}
