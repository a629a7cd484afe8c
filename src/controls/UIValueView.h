#pragma once

#include "platform/kit/KitView.h"

#include <QRectF>

// A view that remembers two layouts of itself: its first frame and an expanded frame, each with the
// width of the items inside it. The screens switch a row between the two.
class UIValueView : public KitView {
    Q_OBJECT
public:
    explicit UIValueView(const QRect& frame = QRect(), QWidget* parent = nullptr);

    QRectF origFrame() const { return _origFrame; }
    void setOrigFrame(const QRectF& frame) { _origFrame = frame; }
    QRectF expFrame() const { return _expFrame; }
    void setExpFrame(const QRectF& frame) { _expFrame = frame; }
    double origItemWidth() const { return _origItemWidth; }
    void setOrigItemWidth(double width) { _origItemWidth = width; }
    double expItemWidth() const { return _expItemWidth; }
    void setExpItemWidth(double width) { _expItemWidth = width; }

private:
    QRectF _origFrame;
    QRectF _expFrame;
    double _origItemWidth = 0;
    double _expItemWidth = 0;
};
