#pragma once

#include "platform/kit/KitButton.h"

#include <QMarginsF>
#include <QPointF>
#include <QPointer>

class QEvent;

// A button whose touch area reaches beyond its frame by its touch insets (none at first). Presses
// in the widened area arrive at the parent view; the button takes them from there, unless another
// view in front took them first.
class UIButtonEx : public KitButton {
    Q_OBJECT
public:
    explicit UIButtonEx(QWidget* parent = nullptr);
    UIButtonEx(const QRect& frame, QWidget* parent = nullptr);

    // QMarginsF(left, top, right, bottom); positive values enlarge the touch area.
    QMarginsF touchEdgeInsets() const { return _touchEdgeInsets; }
    void setTouchEdgeInsets(const QMarginsF& insets) { _touchEdgeInsets = insets; }

    // Whether a point (in the button's coordinates) lies in the bounds grown by the insets.
    bool pointInside(const QPointF& point, QEvent* event = nullptr) const;

protected:
    bool hitButton(const QPoint& pos) const override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchParent();

    QMarginsF _touchEdgeInsets;
    QPointer<QWidget> watchedParent;
    bool tracking = false;
};
