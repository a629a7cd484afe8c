// Draws the pictures of the login screen and the personal centre into resources/images/. Run
// once; the PNGs are committed.
//   g++ -std=c++20 -fPIC scripts/make-account-images.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/mkacc
//   QT_QPA_PLATFORM=offscreen /tmp/mkacc .
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

QString root;

void save(const QString& name, QSize size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    image.save(root + QStringLiteral("/resources/images/") + name + QStringLiteral(".png"));
}

// A head and shoulders in a disc.
void head(QPainter& p, QSize size, QColor disc, QColor figure)
{
    const double w = size.width();
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, w, w));
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, w, w));
    p.setClipPath(clip);
    p.setBrush(figure);
    p.drawEllipse(QRectF(w * 0.32, w * 0.18, w * 0.36, w * 0.36));
    p.drawEllipse(QRectF(w * 0.14, w * 0.58, w * 0.72, w * 0.6));
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    // The login screen's background: a pale sky over a road with a bus stop sign.
    save(QStringLiteral("bg_imgview_login"), QSize(320, 504), [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, 504);
        sky.setColorAt(0, QColor(0xE3, 0xF1, 0xEA));
        sky.setColorAt(1, QColor(0xF6, 0xF6, 0xF6));
        p.fillRect(QRectF(0, 0, 320, 504), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1B, 0x8A, 0x53, 40));
        p.drawEllipse(QRectF(-60, 40, 260, 160));
        p.drawEllipse(QRectF(150, 10, 240, 150));
        // A bus seen from the side.
        p.setBrush(QColor(0x1B, 0x8A, 0x53, 150));
        p.drawRoundedRect(QRectF(70, 88, 180, 62), 10, 10);
        p.setBrush(QColor(255, 255, 255, 200));
        for (int i = 0; i < 5; ++i)
            p.drawRoundedRect(QRectF(82 + i * 32, 98, 24, 20), 3, 3);
        p.setBrush(QColor(0x33, 0x33, 0x33, 160));
        p.drawEllipse(QRectF(92, 138, 24, 24));
        p.drawEllipse(QRectF(202, 138, 24, 24));
        p.setBrush(QColor(0x99, 0x99, 0x99, 80));
        p.drawRect(QRectF(0, 162, 320, 3));
    });

    // The account arrow: a grey chevron pointing down.
    save(QStringLiteral("down_arrow"), QSize(20, 20), [](QPainter& p) {
        p.setPen(QPen(QColor(0x99, 0x99, 0x99), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({ QPointF(4, 7), QPointF(10, 13), QPointF(16, 7) }));
    });

    // The next mark of a row: a grey chevron pointing right.
    save(QStringLiteral("ic_next"), QSize(9, 15), [](QPainter& p) {
        p.setPen(QPen(QColor(0xBB, 0xBB, 0xBB), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({ QPointF(1.5, 1.5), QPointF(7.5, 7.5), QPointF(1.5, 13.5) }));
    });

    // The two head pictures: green while logged in, grey while not.
    save(QStringLiteral("ic_login_header"), QSize(70, 70),
        [](QPainter& p) { head(p, QSize(70, 70), QColor(0xD9, 0xF0, 0xE3), QColor(0x1B, 0x8A, 0x53)); });
    save(QStringLiteral("ic_nologin_header"), QSize(70, 70),
        [](QPainter& p) { head(p, QSize(70, 70), QColor(0xEE, 0xEE, 0xEE), QColor(0xBB, 0xBB, 0xBB)); });
    return 0;
}
