/*
 * Items are made only by the factories. Once the custom view is deleted, the QPointer reads null
 * and width() gives 0.
 */
#include "platform/kit/BarButtonItem.h"

BarButtonItem BarButtonItem::withCustomView(QWidget* view)
{
    BarButtonItem item;
    item.view = view;
    return item;
}

BarButtonItem BarButtonItem::fixedSpace(double width)
{
    BarButtonItem item;
    item.fixed = true;
    item.spaceWidth = width;
    return item;
}

double BarButtonItem::width() const
{
    if (view)
        return view->width();
    return fixed ? spaceWidth : 0;
}
