#include "controls/UIValueView.h"

// The frame is applied unless null; the stored layouts start empty or zero.
UIValueView::UIValueView(const QRect& frame, QWidget* parent)
    : KitView(parent)
{
    if (!frame.isNull())
        setGeometry(frame);
}
