#pragma once

#include "platform/kit/TableView.h"

// A table view that adds nothing of its own.
class FilletTableView : public TableView {
    Q_OBJECT
public:
    explicit FilletTableView(const QRect& frame, QWidget* parent = nullptr);
};
