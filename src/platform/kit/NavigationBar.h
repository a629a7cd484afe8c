#pragma once

#include "platform/kit/KitImage.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "platform/kit/NavigationItem.h"

// The title bar: a background image over the whole bar (status strip included) and, in its lower
// 44 points, the left items from the left edge, the right items from the right edge and the title
// (or title view) in the middle. Each side starts 16 points in; fixed spaces (negative ones too)
// move the next item.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 44;
    static constexpr int sideMargin = 16;

    explicit NavigationBar(QWidget* parent = nullptr);

    void setItem(NavigationItem* item);
    [[nodiscard]] NavigationItem* item() const { return current; }

    void setBackgroundImage(const KitImage& image);
    [[nodiscard]] const KitImage& backgroundImage() const { return background; }
    void setTintColor(const QColor& color) { tint = color; }
    [[nodiscard]] QColor tintColor() const { return tint; }
    // 0 default (dark text), 1 black (light text).
    void setBarStyle(int style);
    [[nodiscard]] int barStyle() const { return style; }

    // Places the current item's views again (after the item changed).
    void layoutItems();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void detach(QWidget* view);
    QPointer<NavigationItem> current;
    QList<QPointer<QWidget>> shown;
    KitImage background;
    QColor tint = Qt::black;
    int style = 0;
};
