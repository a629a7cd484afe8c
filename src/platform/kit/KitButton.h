#pragma once

#include "platform/kit/KitImage.h"

#include <QAbstractButton>
#include <QColor>
#include <QMargins>

// A button drawn from a background image (stretchable), an optional image and a title, each set
// per state (normal, highlighted while pressed); the title may carry a shadow, insets, an
// alignment and is cut with an ellipsis at its end when it does not fit.
class KitButton : public QAbstractButton {
    Q_OBJECT
public:
    enum ControlState { Normal = 0, Highlighted = 1 };
    enum HorizontalAlignment { AlignCenter, AlignLeft, AlignRight };

    explicit KitButton(QWidget* parent = nullptr);
    KitButton(const QRect& frame, QWidget* parent = nullptr);

    void setTitle(const QString& title, ControlState state = Normal);
    [[nodiscard]] QString title(ControlState state = Normal) const;
    void setTitleColor(const QColor& color, ControlState state = Normal);
    [[nodiscard]] QColor titleColor(ControlState state = Normal) const;
    void setTitleShadowColor(const QColor& color, const QPointF& offset);
    void setBackgroundImage(const KitImage& image, ControlState state = Normal);
    [[nodiscard]] KitImage backgroundImage(ControlState state = Normal) const;
    void setImage(const KitImage& image, ControlState state = Normal);
    void setBackgroundColor(const QColor& color);
    void setTitleEdgeInsets(const QMargins& insets) { titleInsets = insets; update(); }
    [[nodiscard]] QMargins titleEdgeInsets() const { return titleInsets; }
    void setContentHorizontalAlignment(HorizontalAlignment alignment) { contentAlignment = alignment; update(); }
    void setTitleFont(const QFont& font);

    // The title as drawn now: cut with "…" when wider than the room inside the insets.
    [[nodiscard]] QString displayedTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

private:
    [[nodiscard]] ControlState drawnState() const { return isDown() ? Highlighted : Normal; }
    QString titles[2];
    QColor colors[2] { Qt::white, QColor() };
    KitImage backgrounds[2];
    KitImage images[2];
    QColor shadowColor;
    QPointF shadowOffset;
    QColor fill;
    QMargins titleInsets;
    HorizontalAlignment contentAlignment = AlignCenter;
};
