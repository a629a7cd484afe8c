#pragma once

#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// A named image from the compiled-in resources (":/images/NAME", ".png" added when the name has no
// extension), optionally stretchable: with caps, the column at leftCapWidth and the row at
// topCapHeight are stretched and the four corners keep their size. A cap of 0 stretches that
// whole direction.
class KitImage {
public:
    KitImage() = default;
    explicit KitImage(const QPixmap& pixmap);

    // The image with that name, or a null image when there is none.
    static KitImage named(const QString& name);
    [[nodiscard]] KitImage stretchableImage(int leftCapWidth, int topCapHeight) const;

    [[nodiscard]] bool isNull() const { return pixmap.isNull(); }
    [[nodiscard]] QSize size() const { return pixmap.size(); }
    [[nodiscard]] const QPixmap& toPixmap() const { return pixmap; }
    [[nodiscard]] int leftCapWidth() const { return leftCap; }
    [[nodiscard]] int topCapHeight() const { return topCap; }

    // Draws the image filling target, stretched by its caps.
    void draw(QPainter& painter, const QRectF& target) const;

private:
    QPixmap pixmap;
    int leftCap = 0;
    int topCap = 0;
};
