#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

// A flat segmented control: a row of equal text segments inside one border, one of them selected.
// The unselected segments are filled with the segment colour, the selected one with its own colour,
// and each state has its own text font and colour. A tap on another segment selects it and emits
// valueChanged; choosing an index from code emits nothing.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& items, QWidget* parent = nullptr);

    [[nodiscard]] int numberOfSegments() const { return int(items.size()); }
    [[nodiscard]] QString titleForSegmentAtIndex(int index) const { return items.value(index); }

    // -1 when none is selected.
    [[nodiscard]] int selectedSegmentIndex() const { return selected; }
    void setSelectedSegmentIndex(int index);

    void setSegmentColor(const QColor& color) { segmentColor = color; update(); }
    void setSelectedSegmentColor(const QColor& color) { selectedColor = color; update(); }
    void setBorderColor(const QColor& color) { borderColor = color; update(); }
    void setBorderWidth(double width) { borderWidth = width; update(); }
    void setTextFont(const QFont& font, const QColor& color) { textFont = font; textColor = color; update(); }
    void setSelectedTextFont(const QFont& font, const QColor& color)
    {
        selectedFont = font;
        selectedTextColor = color;
        update();
    }

    [[nodiscard]] QRectF segmentRect(int index) const;

Q_SIGNALS:
    void valueChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] int segmentAt(const QPointF& point) const;

    QStringList items;
    int selected = -1;
    int pressed = -1;
    QColor segmentColor = QColor(213, 213, 213);
    QColor selectedColor = Qt::white;
    QColor borderColor = Qt::gray;
    double borderWidth = 0.5;
    QFont textFont;
    QColor textColor = Qt::black;
    QFont selectedFont;
    QColor selectedTextColor = Qt::black;
};
