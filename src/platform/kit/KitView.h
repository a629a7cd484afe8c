#pragma once

#include <QColor>
#include <QWidget>

// A plain view with a background colour (clear by default) and rounded corners, as the screens
// build their panels and row backgrounds. A table cell suspends the fill while its row is
// highlighted, so the row's selected background shows through.
class KitView : public QWidget {
    Q_OBJECT
public:
    explicit KitView(QWidget* parent = nullptr);
    KitView(const QRect& frame, const QColor& color, double cornerRadius = 0, QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    [[nodiscard]] QColor backgroundColor() const { return color; }
    void setCornerRadius(double radius);
    [[nodiscard]] double cornerRadius() const { return radius; }
    // A line of that width (0: none) along the inside of the edges, over the fill.
    void setBorder(double width, const QColor& color);
    void setFillSuspended(bool suspended);
    [[nodiscard]] bool isFillSuspended() const { return suspended; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color = Qt::transparent;
    double radius = 0;
    double borderWidth = 0;
    QColor borderColor;
    bool suspended = false;
};
