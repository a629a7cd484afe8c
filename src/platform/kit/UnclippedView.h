#pragma once

#include <QMargins>
#include <QRectF>
#include <QWidget>

// A view whose subviews may reach beyond its frame by up to the given overflow on each side and
// are still drawn there (a widget clips its children to its own rectangle; this one is that much
// larger than its frame). Frames of the view and of its subviews are given in the view's own
// terms: (0, 0) is the frame's top left corner.
class UnclippedView : public QWidget {
    Q_OBJECT
public:
    UnclippedView(const QMargins& overflow, QWidget* parent = nullptr);

    void setFrame(const QRectF& frame);
    [[nodiscard]] QRectF frame() const { return logicalFrame; }
    // Adds view as a subview at frame.
    void addSubview(QWidget* view, const QRectF& frame);
    [[nodiscard]] QRectF frameOf(const QWidget* subview) const;
    // The subviews in the order they were added.
    [[nodiscard]] QList<QWidget*> subviews() const;
    void removeAllSubviews();

private:
    QMargins overflow;
    QRectF logicalFrame;
};
