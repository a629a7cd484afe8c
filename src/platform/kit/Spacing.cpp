/*
 * Builds a title-bar side's item list: a fixed negative spacer, then the item only when it carries
 * a custom view.
 */
#include "platform/kit/Spacing.h"

namespace {

QList<BarButtonItem> spacedItems(double spacerWidth, const BarButtonItem& item)
{
    QList<BarButtonItem> items { BarButtonItem::fixedSpace(spacerWidth) };
    if (item.customView())
        items.append(item);
    return items;
}

} // namespace

QList<BarButtonItem> Spacing::leftBarButtonItems(const BarButtonItem& item)
{
    return spacedItems(leftSpacerWidth, item);
}

QList<BarButtonItem> Spacing::rightBarButtonItems(const BarButtonItem& item)
{
    return spacedItems(rightSpacerWidth, item);
}
