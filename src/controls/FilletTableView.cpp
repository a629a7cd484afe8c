/*
 * A constructor that only passes the frame and parent on to TableView.
 */
#include "controls/FilletTableView.h"

FilletTableView::FilletTableView(const QRect& frame, QWidget* parent)
    : TableView(frame, parent)
{
}
