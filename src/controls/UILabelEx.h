#pragma once

#include <QLabel>
#include <QMarginsF>
#include <QRect>

// A label that draws its text inside insets; its background still fills the whole frame.
class UILabelEx : public QLabel {
    Q_OBJECT
public:
    explicit UILabelEx(const QRect& frame = QRect(), QWidget* parent = nullptr);
    UILabelEx(const QRect& frame, const QMarginsF& insets, QWidget* parent = nullptr);
    explicit UILabelEx(const QMarginsF& insets, QWidget* parent = nullptr);

    // QMarginsF(left, top, right, bottom).
    QMarginsF insets() const { return _insets; }
    void setInsets(const QMarginsF& insets);
    // The rectangle the text is drawn in: rect moved in by the insets.
    QRectF textRectForBounds(const QRectF& rect) const { return rect.marginsRemoved(_insets); }

private:
    QMarginsF _insets;
};
