// Draws the images of the route-planning screens (resources/images/): the map screen's search box and
// destination bar, the plan list's map button and the plan detail's badges, arrows and route strip.
// Run once; the PNGs are committed.
//   g++ -std=c++20 -fPIC scripts/make-route-images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/mkroute
//   QT_QPA_PLATFORM=offscreen /tmp/mkroute .
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

QString root;
const QColor green(0x45, 0x8B, 0x00);
const QColor darkGreen(0x2F, 0x6B, 0x00);
const QColor orange(0xEC, 0x86, 0x28);

void save(const QString& name, QSize size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter);
    painter.end();
    image.save(root + QStringLiteral("/resources/images/") + name + QStringLiteral(".png"));
}

QFont font(int pixels, bool bold)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void disc(QPainter& p, QSize size, QColor color, const QString& text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
    p.setPen(Qt::white);
    p.setFont(font(10, true));
    p.drawText(QRectF(0, 0, size.width(), size.height()), Qt::AlignCenter, text);
}

void chevronDown(QPainter& p, QPointF tip, double half, double height, QColor color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(tip.x() - half, tip.y() - height);
    path.lineTo(tip);
    path.lineTo(tip.x() + half, tip.y() - height);
    p.drawPath(path);
}

void badge(QPainter& p, QSize size, QColor color)
{
    p.setPen(QPen(color.darker(120), 1));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 4, 4);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    // Search box: the swap button (two arrows, up and down) and the search button, 30 x 72.
    save("btn_changed_normal", { 30, 72 }, [](QPainter& p) {
        QPen pen(QColor(0x88, 0x88, 0x88), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(10, 22), QPointF(10, 50));
        p.drawLine(QPointF(10, 22), QPointF(5, 28));
        p.drawLine(QPointF(20, 22), QPointF(20, 50));
        p.drawLine(QPointF(20, 50), QPointF(25, 44));
    });
    save("btn_search_normal", { 30, 72 }, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawRoundedRect(QRectF(1, 8, 28, 56), 4, 4);
        p.setPen(QPen(Qt::white, 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(7, 27, 12, 12));
        p.drawLine(QPointF(17.5, 37.5), QPointF(23, 43));
    });
    save("map_imgV_startImage", { 16, 16 }, [](QPainter& p) { disc(p, { 16, 16 }, QColor(0x00, 0x99, 0x66), "起"); });
    save("map_imgV_endImage", { 16, 16 }, [](QPainter& p) { disc(p, { 16, 16 }, QColor(0xFF, 0x66, 0x00), "终"); });
    // The suggestion list's background: white, a grey edge, rounded at the bottom (caps 9 and 3).
    save("bg_suggest_list_bottom", { 20, 12 }, [](QPainter& p) {
        QPainterPath path;
        path.moveTo(0.5, 0);
        path.lineTo(0.5, 7.5);
        path.quadTo(0.5, 11.5, 4.5, 11.5);
        path.lineTo(15.5, 11.5);
        path.quadTo(19.5, 11.5, 19.5, 7.5);
        path.lineTo(19.5, 0);
        p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 1));
        p.setBrush(Qt::white);
        p.drawPath(path);
    });

    // Destination bar of the map: the arrow to the detail and the two item icons.
    save("btn_arrow_r", { 20, 28 }, [](QPainter& p) {
        QPen pen(QColor(0x99, 0x99, 0x99), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath path;
        path.moveTo(7, 6);
        path.lineTo(15, 14);
        path.lineTo(7, 22);
        p.drawPath(path);
    });
    save("ic_time_step", { 14, 14 }, [](QPainter& p) {
        p.setPen(QPen(QColor(0x66, 0x66, 0x66), 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1, 1, 12, 12));
        p.drawLine(QPointF(7, 7), QPointF(7, 3.5));
        p.drawLine(QPointF(7, 7), QPointF(10, 8.5));
    });
    save("ic_subway_step", { 14, 14 }, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x66, 0x66, 0x66));
        p.drawRoundedRect(QRectF(2, 1, 10, 10), 2, 2);
        p.drawEllipse(QRectF(3, 11, 2.5, 2.5));
        p.drawEllipse(QRectF(8.5, 11, 2.5, 2.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 3, 7, 3.5));
    });

    // Plan list: the "地图" button's background (caps 7 and 15).
    for (const auto& [name, fill] : { std::pair { "btn_map_normal", QColor(Qt::white) }, std::pair { "btn_map_pressed", QColor(0xDD, 0xDD, 0xDD) } }) {
        save(name, { 16, 30 }, [fill](QPainter& p) {
            p.setPen(QPen(QColor(0xBB, 0xBB, 0xBB), 1));
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(0.5, 0.5, 15, 29), 4, 4);
        });
    }

    // Plan detail: the route strip (tiled down the page), the badges and the arrows, 44 wide.
    save("bg_subway_img", { 44, 8 }, [](QPainter& p) { p.fillRect(QRectF(19, 0, 6, 8), QColor(0x8F, 0xBF, 0x4F)); });
    save("start_flag", { 44, 55 }, [](QPainter& p) { badge(p, { 44, 55 }, green); });
    save("change_flag", { 44, 60 }, [](QPainter& p) { badge(p, { 44, 60 }, QColor(0x3A, 0x7C, 0xC2)); });
    save("stop_background", { 44, 55 }, [](QPainter& p) { badge(p, { 44, 55 }, orange); });
    save("start_arrow", { 44, 16 }, [](QPainter& p) { chevronDown(p, { 22, 12 }, 6, 6, darkGreen, 2.5); });
    save("change_arrow", { 44, 55 }, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(10, 15.5, 24, 24));
        p.setPen(QPen(darkGreen, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(10, 15.5, 24, 24));
        chevronDown(p, { 22, 32 }, 6, 6, darkGreen, 2.5);
    });
    return 0;
}
