#pragma once

#include "platform/kit/KitButton.h"
#include "platform/kit/TableView.h"

// A button that carries the table position of the row it sits in, so its action knows the row.
class UIValueButton : public KitButton {
    Q_OBJECT
public:
    explicit UIValueButton(QWidget* parent = nullptr);
    UIValueButton(const QRect& frame, QWidget* parent = nullptr);

    IndexPath indexPath() const { return _indexPath; }
    void setIndexPath(const IndexPath& indexPath) { _indexPath = indexPath; }

private:
    IndexPath _indexPath;
};
