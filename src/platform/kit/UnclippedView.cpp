/*
 * Makes the widget larger than its frame by the overflow margins. Subview frames are shifted by
 * the left and top overflow on the way in, and back again in frameOf, so callers work in frame
 * coordinates.
 */
#include "platform/kit/UnclippedView.h"

UnclippedView::UnclippedView(const QMargins& overflow, QWidget* parent)
    : QWidget(parent)
    , overflow(overflow)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void UnclippedView::setFrame(const QRectF& frame)
{
    logicalFrame = frame;
    // With 5-pixel margins, a frame of (10, 10, 100 × 50) gives the widget a geometry of (5, 5,
    // 110 × 60).
    setGeometry(frame.toRect().marginsAdded(overflow));
}

void UnclippedView::addSubview(QWidget* view, const QRectF& frame)
{
    view->setParent(this);
    // With those margins, a subview framed at (0, 0) sits at (5, 5) inside the widget.
    view->setGeometry(frame.translated(overflow.left(), overflow.top()).toRect());
    view->show();
}

QRectF UnclippedView::frameOf(const QWidget* subview) const
{
    return QRectF(subview->geometry()).translated(-overflow.left(), -overflow.top());
}

QList<QWidget*> UnclippedView::subviews() const
{
    // Only direct children count; widgets nested inside a subview are not listed.
    return findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

void UnclippedView::removeAllSubviews()
{
    for (QWidget* view : subviews())
        delete view;
}
