#pragma once

#include "platform/kit/KitButton.h"

// A button with light-grey hairlines along its top and bottom edges.
class UIButtonWithLine : public KitButton {
    Q_OBJECT
public:
    explicit UIButtonWithLine(QWidget* parent = nullptr);
    UIButtonWithLine(const QRect& frame, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
