// Draws the former home screen's tile icons, the new-bulletin mark, the about screen's logo and the
// shake sound. Run once; the files are committed.
//   g++ -std=c++20 -fPIC scripts/make-info-images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/mkinfo
//   QT_QPA_PLATFORM=offscreen /tmp/mkinfo .
// The help screen's QR code comes from qrencode (Debian package qrencode):
//   qrencode -l M -s 6 -m 2 -o 'resources/images/二维码.png' 'Orvanta.Velto 沈阳Brevon科技有限公司'
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

QString root;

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

QPen whitePen(double width)
{
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A map pin over a dotted route.
void routeIcon(QPainter& p)
{
    p.setPen(QPen(Qt::white, 3, Qt::DotLine, Qt::RoundCap));
    QPainterPath road;
    road.moveTo(6, 54);
    road.cubicTo(20, 44, 10, 34, 30, 34);
    p.drawPath(road);
    QPainterPath pin;
    pin.moveTo(40, 44);
    pin.cubicTo(34, 34, 26, 28, 26, 18);
    pin.arcTo(26, 4, 28, 28, 180, -180);
    pin.cubicTo(54, 28, 46, 34, 40, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(pin);
    p.setBrush(QColor(0xBB, 0x81, 0xBC));
    p.drawEllipse(QPointF(40, 18), 5.5, 5.5);
}

// The front of a bus.
void busIcon(QPainter& p)
{
    p.setPen(whitePen(3.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(12, 6, 36, 42), 7, 7);
    p.drawLine(QPointF(12, 30), QPointF(48, 30));
    p.drawLine(QPointF(20, 12), QPointF(40, 12));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(20, 39), 2.5, 2.5);
    p.drawEllipse(QPointF(40, 39), 2.5, 2.5);
    p.drawLine(QPointF(18, 48), QPointF(18, 54));
    p.drawLine(QPointF(42, 48), QPointF(42, 54));
}

// A notice board with its lines.
void boardIcon(QPainter& p)
{
    p.setPen(whitePen(3.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 10, 44, 36), 4, 4);
    p.drawLine(QPointF(16, 20), QPointF(44, 20));
    p.drawLine(QPointF(16, 28), QPointF(44, 28));
    p.drawLine(QPointF(16, 36), QPointF(34, 36));
    p.drawLine(QPointF(20, 46), QPointF(16, 56));
    p.drawLine(QPointF(40, 46), QPointF(44, 56));
}

// A five-pointed star.
void starIcon(QPainter& p)
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 26 : 11;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF point(30 + radius * std::cos(angle), 32 + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.setPen(whitePen(3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(star);
}

// A magnifying glass.
void searchIcon(QPainter& p)
{
    p.setPen(whitePen(4.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(25, 25), 15, 15);
    p.setPen(whitePen(7));
    p.drawLine(QPointF(36, 36), QPointF(52, 52));
}

// The application's mark: a green rounded square with the front of a bus and the name below.
void logo(QPainter& p)
{
    p.setPen(Qt::NoPen);
    QLinearGradient fill(0, 0, 0, 72);
    fill.setColorAt(0, QColor(0x6C, 0xB3, 0x1E));
    fill.setColorAt(1, QColor(0x45, 0x8B, 0x00));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, 72, 72), 16, 16);
    p.translate(6, 2);
    p.scale(1, 0.82);
    busIcon(p);
    p.resetTransform();
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 52, 72, 18), Qt::AlignCenter, QStringLiteral("Velto"));
}

// The new-bulletin mark: a red dot with a white ring.
void mark(QPainter& p)
{
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(0xE6, 0x2E, 0x2E));
    p.drawEllipse(QRectF(1, 1, 10, 10));
}

// A short rattle: bursts of filtered noise under a falling tone, 0.35 s of 16-bit mono at 22050 Hz.
void shakeSound()
{
    constexpr int rate = 22050;
    constexpr int count = rate * 35 / 100;
    QByteArray samples;
    QRandomGenerator random(7);
    double low = 0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double burst = std::pow(std::sin(std::numbers::pi * std::fmod(t * 11, 1.0)), 4);
        const double fade = 1 - t / 0.35;
        low += 0.35 * ((random.generateDouble() * 2 - 1) - low);
        const double tone = 0.25 * std::sin(2 * std::numbers::pi * (600 - 500 * t) * t);
        const auto value = qint16(std::clamp((0.6 * low * burst + tone * burst) * fade, -1.0, 1.0) * 26000);
        samples.append(char(value & 0xFF));
        samples.append(char((value >> 8) & 0xFF));
    }
    auto u32 = [](quint32 v) {
        const char bytes[] = { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
        return QByteArray(bytes, 4);
    };
    auto u16 = [](quint16 v) {
        const char bytes[] = { char(v), char(v >> 8) };
        return QByteArray(bytes, 2);
    };
    QByteArray wav = "RIFF" + u32(36 + samples.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate)
        + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(samples.size()) + samples;
    QFile file(root + QStringLiteral("/resources/sounds/shake.wav"));
    if (file.open(QIODevice::WriteOnly))
        file.write(wav);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QSize icon(60, 60);
    save(QStringLiteral("img_grid_1"), icon, routeIcon);
    save(QStringLiteral("img_grid_2"), icon, busIcon);
    save(QStringLiteral("img_grid_3"), icon, boardIcon);
    save(QStringLiteral("img_grid_4"), icon, starIcon);
    save(QStringLiteral("ic_search_gai"), icon, searchIcon);
    save(QStringLiteral("ic_logo"), QSize(72, 72), logo);
    save(QStringLiteral("icon_fu_info"), QSize(12, 12), mark);
    shakeSound();
    return 0;
}
