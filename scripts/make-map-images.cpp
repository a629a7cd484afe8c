// Draws the map markers: the map kit's bundle images (resources/mapapi.bundle/images/) and the
// application's station markers (resources/images/). Run once; the PNGs are committed.
//   g++ -std=c++20 -fPIC scripts/make-map-images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/mkimg
//   QT_QPA_PLATFORM=offscreen /tmp/mkimg .
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// The output root, taken from argv[1] or ".". Paths passed to save() are relative to it.
QString root;

// Takes a path holding the folder and extension, so one helper writes both into the map kit's
// bundle and into resources/images/. A failed save is silent.
void save(const QString& path, QSize size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter);
    painter.end();
    image.save(root + QLatin1Char('/') + path);
}

// A pin 24 x 32 standing on its bottom centre, with a character in its head.
void pin(QPainter& p, QColor color, const QString& text)
{
    // The outline runs from the tip at (12,31) up the left side, across the top of the 21 px head
    // as a half-circle arc (start 180°, sweep -180°), and back down the right side to the tip.
    QPainterPath path;
    path.moveTo(12, 31);
    path.cubicTo(8, 24, 1.5, 19, 1.5, 11.5);
    path.arcTo(1.5, 1, 21, 21, 180, -180);
    path.cubicTo(22.5, 19, 16, 24, 12, 31);
    // The outline is the fill colour darkened to 140%, so pins of any colour get a matching edge.
    p.setPen(QPen(color.darker(140), 1.2));
    p.setBrush(color);
    p.drawPath(path);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    // The text rectangle is the same as the arc's, so the character is centred in the round head.
    p.drawText(QRectF(1.5, 1, 21, 21), Qt::AlignCenter, text);
}

void disc(QPainter& p, QSize size, QColor color, const QString& text)
{
    // Inset by 1 px so the 2 px white ring stays inside the image.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(color);
    p.drawEllipse(QRectF(1, 1, size.width() - 2, size.height() - 2));
    p.setPen(Qt::white);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, 0, size.width(), size.height()), Qt::AlignCenter, text);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString bundle = QStringLiteral("resources/mapapi.bundle/images/");
    // The colours are given as packed 0xRRGGBB integers.
    save(bundle + "icon_nav_start.png", { 24, 32 }, [](QPainter& p) { pin(p, QColor(0x2E9E44), "起"); });
    save(bundle + "icon_nav_end.png", { 24, 32 }, [](QPainter& p) { pin(p, QColor(0xE0452B), "终"); });
    save(bundle + "icon_nav_bus.png", { 20, 20 }, [](QPainter& p) { disc(p, { 20, 20 }, QColor(0x1F6FD1), "公"); });
    save(bundle + "icon_nav_rail.png", { 20, 20 }, [](QPainter& p) { disc(p, { 20, 20 }, QColor(0x8A3FC2), "轨"); });
    // Empty text leaves a plain orange disc for waypoints.
    save(bundle + "icon_nav_waypoint.png", { 16, 16 }, [](QPainter& p) { disc(p, { 16, 16 }, QColor(0xF08A24), ""); });
    save(bundle + "icon_direction.png", { 20, 20 }, [](QPainter& p) {
        // An arrow pointing up: north when not rotated.
        QPainterPath arrow;
        // A point at the top, two rear corners and a notch at (10,13), so the arrow's heading can
        // be read when it is rotated.
        arrow.moveTo(10, 1);
        arrow.lineTo(18, 17);
        arrow.lineTo(10, 13);
        arrow.lineTo(2, 17);
        arrow.closeSubpath();
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(0x1F6FD1));
        p.drawPath(arrow);
    });
    save("resources/images/icon_station.png", { 14, 14 }, [](QPainter& p) {
        // A white dot with a green ring for a station.
        p.setPen(QPen(QColor(0x458B00), 2.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2, 2, 10, 10));
    });
    // The 24 x 32 pin is reused in orange for the user's own station.
    save("resources/images/ic_mystation.png", { 24, 32 }, [](QPainter& p) { pin(p, QColor(0xEC8628), "站"); });
    return 0;
}
