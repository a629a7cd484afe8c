#include "platform/kit/KitImage.h"

#include <QBuffer>
#include <QtTest>

namespace {
// 400 x 300 in four plain quadrants: red, green / blue, white.
const QColor quadrantColors[4] = { QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255), QColor(255, 255, 255) };

QImage quadrants(QImage::Format format)
{
    QImage image(400, 300, QImage::Format_ARGB32);
    for (int q = 0; q < 4; ++q) {
        QColor color = quadrantColors[q];
        if (format == QImage::Format_ARGB32 && q == 3)
            color.setAlpha(128);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                image.setPixelColor((q % 2) * 200 + x, (q / 2) * 150 + y, color);
    }
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (const QColor& color : quadrantColors)
            table.append(color.rgb());
        return image.convertToFormat(format, table);
    }
    return image.convertToFormat(format);
}

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VELTO_TEST_DATA "/pictures/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Named images from the resources, read with libpng directly or the decoder their extension names:
// the same pixels as Qt's own reader that looks at the contents.
class TestKitImage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namedImages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path"); // empty: no such image
        QTest::newRow("extension added") << QStringLiteral("bg_page_img") << QStringLiteral(":/images/bg_page_img.png");
        QTest::newRow("extension given") << QStringLiteral("titlebar_bg3.png")
                                         << QStringLiteral(":/images/titlebar_bg3.png");
        QTest::newRow("Chinese name") << QStringLiteral("引导页-01(480-800).png")
                                      << QStringLiteral(":/images/引导页-01(480-800).png");
        QTest::newRow("missing") << QStringLiteral("no_such_image") << QString();
    }
    void namedImages()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        const KitImage image = KitImage::named(name);
        if (path.isEmpty()) {
            QVERIFY(image.isNull());
            return;
        }
        const QImage expected(path);
        QVERIFY(!expected.isNull());
        QCOMPARE(image.toPixmap().toImage().convertToFormat(QImage::Format_ARGB32),
            expected.convertToFormat(QImage::Format_ARGB32));
    }
    // Every picture of the application (colour, grey, palette with transparency, with and without
    // alpha) decodes to Qt's pixels.
    void everyPictureReadsAsQtReadsIt()
    {
        int pictures = 0;
        QDirIterator it(QStringLiteral(":/images"), { QStringLiteral("*.png") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const KitImage image = KitImage::named(path.mid(QStringLiteral(":/images/").size()));
            const QPixmap expected(path);
            QVERIFY2(!image.isNull() && !expected.isNull(), qPrintable(path));
            QVERIFY2(image.toPixmap().toImage() == expected.toImage(), qPrintable(path));
            QCOMPARE(image.toPixmap().hasAlphaChannel(), expected.hasAlphaChannel());
            ++pictures;
        }
        QVERIFY(pictures > 50);
    }

    // Pictures from servers: decoded at the size they are drawn at, proportions kept, never
    // enlarged, and within the pixel bound whatever is asked.
    void serverPictureSizes_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("drawn");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("large square on a carousel page") << QSize(5600, 5600) << QSize(320, 120) << QSize(320, 320);
        QTest::newRow("wide picture covers both ways") << QSize(1000, 500) << QSize(320, 320) << QSize(640, 320);
        QTest::newRow("small picture is not enlarged") << QSize(100, 50) << QSize(320, 120) << QSize(100, 50);
        QTest::newRow("size not known: the pixel bound") << QSize(5600, 5600) << QSize() << QSize(2048, 2048);
        QTest::newRow("drawn larger than the bound") << QSize(8000, 4000) << QSize(8000, 4000) << QSize(2896, 1448);
    }
    void serverPictureSizes()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, drawn);
        QFETCH(QSize, decoded);
        const QSize size = KitImage::serverPictureSize(source, drawn);
        QCOMPARE(size, decoded);
        QVERIFY(qint64(size.width()) * size.height() <= KitImage::serverPictureMaxPixels);
    }

    // Every kind of PNG (through libpng row by row, interlaced ones pass by pass) and JPEG (Qt's
    // scaled decoding) comes out at the decoded size with its colours.
    void serverPicturesDecodeScaled_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("drawn");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<bool>("halfTransparent"); // the last quadrant at alpha 128
        const QSize quarter(100, 75);
        QTest::newRow("PNG colour") << encode(quadrants(QImage::Format_RGB32), "PNG") << quarter << quarter << 0 << false;
        QTest::newRow("PNG with alpha") << encode(quadrants(QImage::Format_ARGB32), "PNG") << quarter << quarter << 2 << true;
        QTest::newRow("PNG palette") << encode(quadrants(QImage::Format_Indexed8), "PNG") << quarter << quarter << 0 << false;
        QTest::newRow("PNG 16 bits") << encode(quadrants(QImage::Format_RGBA64), "PNG") << quarter << quarter << 1 << false;
        QTest::newRow("PNG interlaced, every fourth pixel")
            << fixture(QStringLiteral("quadrants-interlaced.png")) << quarter << quarter << 0 << false;
        QTest::newRow("PNG interlaced, first pass only")
            << fixture(QStringLiteral("quadrants-interlaced.png")) << QSize(40, 30) << QSize(40, 30) << 0 << false;
        QTest::newRow("PNG interlaced, whole") << fixture(QStringLiteral("quadrants-interlaced.png")) << QSize(400, 300)
                                               << QSize(400, 300) << 0 << false;
        QTest::newRow("PNG not shrunk") << encode(quadrants(QImage::Format_RGB32), "PNG") << QSize(800, 600)
                                        << QSize(400, 300) << 0 << false;
        QTest::newRow("PNG at an uneven ratio") << encode(quadrants(QImage::Format_RGB32), "PNG") << QSize(50, 97)
                                                << QSize(129, 97) << 0 << false;
        QTest::newRow("JPEG") << encode(quadrants(QImage::Format_RGB32), "JPEG") << quarter << quarter << 12 << false;
    }
    void serverPicturesDecodeScaled()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, drawn);
        QFETCH(QSize, decoded);
        QFETCH(int, tolerance);
        QFETCH(bool, halfTransparent);
        QVERIFY(!bytes.isEmpty());
        const QImage image = KitImage::decodeServerPicture(bytes, drawn);
        QCOMPARE(image.size(), decoded);
        for (int q = 0; q < 4; ++q) {
            QColor expected = quadrantColors[q];
            if (halfTransparent && q == 3)
                expected.setAlpha(128);
            const QColor got = image.pixelColor((q % 2) * image.width() / 2 + image.width() / 4,
                (q / 2) * image.height() / 2 + image.height() / 4);
            const int off = qMax(qMax(qAbs(got.red() - expected.red()), qAbs(got.green() - expected.green())),
                qMax(qAbs(got.blue() - expected.blue()), qAbs(got.alpha() - expected.alpha())));
            QVERIFY2(off <= tolerance, qPrintable(QStringLiteral("quadrant %1: %2 for %3")
                                                      .arg(q).arg(got.name(QColor::HexArgb), expected.name(QColor::HexArgb))));
        }
    }

    // What is no picture, or declares a size past the bounds, decodes to nothing.
    void serverPicturesRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray truncated = encode(quadrants(QImage::Format_RGB32), "PNG");
        truncated.chop(truncated.size() / 2);
        QTest::newRow("not a picture") << QByteArray("<html>gone</html>");
        QTest::newRow("truncated PNG") << truncated;
        QTest::newRow("side past the bound") << encode(blank(40000, 1), "PNG");
        QTest::newRow("BMP past the pixel bound, no scaled decoding")
            << encode(blank(2100, 2100), "BMP");
    }
    void serverPicturesRefused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(KitImage::decodeServerPicture(bytes, QSize(320, 120)).isNull());
    }
};

QTEST_MAIN(TestKitImage)
#include "tst_kitimage.moc"
