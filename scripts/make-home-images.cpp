// Draws the home screen's, the favourites' and the bulletin list's images into resources/images/.
// Run once; the images are committed.
//   g++ -std=c++20 -fPIC scripts/make-home-images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/mkhome
//   QT_QPA_PLATFORM=offscreen /tmp/mkhome .
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// The output root, taken from argv[1] or "."; save() puts every file under its resources/images/
// folder.
QString root;

// The name carries its extension, so QImage::save picks the format from it, JPEG for the carousel
// and PNG otherwise. Opaque images use RGB32 prefilled white; the others are transparent ARGB. A
// failed save is silent.
void save(const QString& name, QSize size, const std::function<void(QPainter&)>& draw, bool opaque = false)
{
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter);
    // The painter must end before the image is saved, so that all drawing is finished on it.
    painter.end();
    image.save(root + QStringLiteral("/resources/images/") + name);
}

// Uses pixel size rather than point size, so text has the same height on every screen DPI. Text is
// bold unless told otherwise.
QFont font(int pixels, bool bold = true)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A round badge with a character.
void badge(QPainter& p, QSize size, QColor color, const QString& text)
{
    // The circle is inset by half a pixel so its antialiased edge stays inside the image. The font
    // is two thirds of the height using integer division: a 16 px badge gets 16*2/3 = 10 px text.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
    p.setPen(Qt::white);
    p.setFont(font(size.height() * 2 / 3));
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
}

// A person's head and shoulders.
void person(QPainter& p, QColor color)
{
    // Drawn in fixed 30 x 30 coordinates: a 10 px head centred at x 15, and shoulders as a Bézier
    // curve rising from (4,27) to (26,27), closed along the bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(10, 4, 10, 10));
    QPainterPath body;
    body.moveTo(4, 27);
    body.cubicTo(4, 14, 26, 14, 26, 27);
    body.closeSubpath();
    p.drawPath(body);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    // The carousel's page when the server gives none.
    save(QStringLiteral("img_header1.jpg"), QSize(640, 240), [](QPainter& p) {
        // A diagonal gradient from the top-left to the bottom-right corner. The image is saved
        // opaque, so nothing shows through the JPEG.
        QLinearGradient sky(0, 0, 640, 240);
        sky.setColorAt(0, QColor(0x3D, 0xB3, 0xCD));
        sky.setColorAt(1, QColor(0x45, 0x8B, 0x00));
        p.fillRect(QRect(0, 0, 640, 240), sky);
        // A bus.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawRoundedRect(QRectF(60, 70, 200, 100), 18, 18);
        p.setBrush(QColor(0x3D, 0xB3, 0xCD));
        // Four 36 px windows at a 46 px step start at x 74, 120, 166 and 212; the last one ends at
        // 248, inside the body's right edge at 260.
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(74 + i * 46, 84, 36, 36), 6, 6);
        p.setBrush(QColor(0x33, 0x33, 0x33));
        p.drawEllipse(QRectF(84, 152, 36, 36));
        p.drawEllipse(QRectF(200, 152, 36, 36));
        p.setPen(Qt::white);
        p.setFont(font(56));
        // The text block starts at x 290, to the right of the bus, which ends at 260.
        p.drawText(QRect(290, 60, 330, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velto"));
        p.setFont(font(30, false));
        p.drawText(QRect(290, 130, 340, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("公交实时到站"));
    }, true);

    // The new-bulletin and new-activity dot.
    save(QStringLiteral("icon_fu_info.png"), QSize(12, 12), [](QPainter& p) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(0xE8, 0x3B, 0x2E));
        p.drawEllipse(QRectF(1, 1, 10, 10));
    });

    // The title bar's personal-centre button: logged in, and not.
    save(QStringLiteral("btn_mine.png"), QSize(30, 30), [](QPainter& p) { person(p, QColor(0xFF, 0xFF, 0xFF)); });
    // The same figure at alpha 140, so the logged-out button looks faded against the title bar.
    save(QStringLiteral("leftnavbtnno.png"), QSize(30, 30), [](QPainter& p) {
        person(p, QColor(255, 255, 255, 140));
    });

    // The home's title bar.
    save(QStringLiteral("titlebar_bg.png"), QSize(320, 64), [](QPainter& p) {
        QLinearGradient bar(0, 0, 0, 64);
        bar.setColorAt(0, QColor(0x52, 0x9E, 0x0C));
        bar.setColorAt(1, QColor(0x45, 0x8B, 0x00));
        p.fillRect(QRect(0, 0, 320, 64), bar);
    }, true);

    // The picture shared with the text: a code-like pattern of squares.
    save(QStringLiteral("share_qrcode_120.png"), QSize(120, 120), [](QPainter& p) {
        p.fillRect(QRect(0, 0, 120, 120), Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // A fixed seed for a xorshift sequence (shifts 13, 17, 5), so every run gives the same
        // pattern. The low bit of each step fills one of 24 x 24 cells, each 5 px wide, which
        // exactly covers 120 px.
        quint32 bits = 0x9E3779B9u;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                bits ^= bits << 13;
                bits ^= bits >> 17;
                bits ^= bits << 5;
                if (bits & 1)
                    p.drawRect(QRect(x * 5, y * 5, 5, 5));
            }
        }
        // Three 35 px corner squares at (0,0), (85,0) and (0,85), so each sits flush with an edge
        // (85+35 = 120). Each is drawn over the random cells as nested white, black, white and
        // black squares.
        for (QPoint corner : { QPoint(0, 0), QPoint(85, 0), QPoint(0, 85) }) {
            p.setBrush(Qt::white);
            p.drawRect(QRect(corner, QSize(35, 35)));
            p.setBrush(Qt::black);
            p.drawRect(QRect(corner + QPoint(2, 2), QSize(31, 31)));
            p.setBrush(Qt::white);
            p.drawRect(QRect(corner + QPoint(7, 7), QSize(21, 21)));
            p.setBrush(Qt::black);
            p.drawRect(QRect(corner + QPoint(11, 11), QSize(13, 13)));
        }
    }, true);

    // The bulletin row's icon while its picture loads, and for a bulletin without picture.
    save(QStringLiteral("img_default.png"), QSize(36, 36), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE4, 0xE4, 0xE4));
        p.drawRoundedRect(QRectF(0, 0, 36, 36), 5, 5);
    });
    save(QStringLiteral("icon_bulletin.png"), QSize(36, 36), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x95, 0xBE, 0x58));
        p.drawRoundedRect(QRectF(0, 0, 36, 36), 5, 5);
        p.setBrush(Qt::white);
        // A horn outline: a narrow mouth from x 8 to 14 that widens to the full height 8 to 28 at
        // x 24. The two short strokes to its right mark sound.
        QPainterPath horn;
        horn.moveTo(8, 15);
        horn.lineTo(14, 15);
        horn.lineTo(24, 8);
        horn.lineTo(24, 28);
        horn.lineTo(14, 21);
        horn.lineTo(8, 21);
        horn.closeSubpath();
        p.drawPath(horn);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(27, 14), QPointF(29, 13));
        p.drawLine(QPointF(27, 22), QPointF(29, 23));
    });

    // The route history's two ends.
    save(QStringLiteral("ic_start.png"), QSize(16, 16), [](QPainter& p) {
        // With a 16 px badge the character is drawn at 10 px.
        badge(p, QSize(16, 16), QColor(0x45, 0x8B, 0x00), QStringLiteral("起"));
    });
    save(QStringLiteral("ic_end.png"), QSize(16, 16), [](QPainter& p) {
        badge(p, QSize(16, 16), QColor(0xE8, 0x3B, 0x2E), QStringLiteral("终"));
    });
    return 0;
}
