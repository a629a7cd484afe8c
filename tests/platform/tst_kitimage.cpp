#include "GifBytes.h"
#include "JpegBytes.h"
#include "PngBytes.h"

#include "platform/kit/DecodeBudget.h"
#include "platform/kit/JpegHeader.h"
#include "platform/kit/KitImage.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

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

QByteArray progressiveJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

// Where the segment of the first marker with that code begins (after its two marker bytes), or -1.
qsizetype segmentOf(const QByteArray& jpeg, uchar marker)
{
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        if (uchar(jpeg[at + 1]) == marker)
            return at + 2;
        at += 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
    }
    return -1;
}

// The JPEG file with its frame header patched to claim another size, and when given, every
// component sampled at that factor (0x11: full resolution).
QByteArray claiming(QByteArray jpeg, const QSize& size, uchar sampling = 0)
{
    for (uchar frame : { uchar(0xC0), uchar(0xC2) }) {
        const qsizetype at = segmentOf(jpeg, frame);
        if (at < 0)
            continue;
        jpeg[at + 3] = char(size.height() >> 8);
        jpeg[at + 4] = char(size.height());
        jpeg[at + 5] = char(size.width() >> 8);
        jpeg[at + 6] = char(size.width());
        for (int c = 0; sampling && c < uchar(jpeg[at + 7]); ++c)
            jpeg[at + 8 + 3 * c + 1] = char(sampling);
    }
    return jpeg;
}

// The JPEG file with its first scan cut to its first component: a sequential picture in several
// scans, one a component, as the decoder sees it.
QByteArray firstScanOneComponent(QByteArray jpeg)
{
    const qsizetype at = segmentOf(jpeg, 0xDA);
    if (at < 0 || uchar(jpeg[at + 2]) < 2)
        return QByteArray();
    const int dropped = 2 * (uchar(jpeg[at + 2]) - 1);
    jpeg.remove(at + 5, dropped);
    const int length = ((uchar(jpeg[at]) << 8) | uchar(jpeg[at + 1])) - dropped;
    jpeg[at] = char(length >> 8);
    jpeg[at + 1] = char(length);
    jpeg[at + 2] = 1;
    return jpeg;
}

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

// The picture's rows as an 8-bit RGB PNG holds them, filter byte 0 each.
QByteArray rowsOf(const QImage& image)
{
    QByteArray rows;
    for (int y = 0; y < image.height(); ++y) {
        rows += char(0);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            rows += char(qRed(pixel));
            rows += char(qGreen(pixel));
            rows += char(qBlue(pixel));
        }
    }
    return rows;
}

// The picture as a PNG whose compressed stream goes on past its last row with 64 MB of zeros and
// is cut off there: the file ends inside the stream, with no check value and no end chunk.
QByteArray pngGoingOnPastItsRows(const QImage& image)
{
    QByteArray stream = QByteArray("\x78\x01", 2) + PngBytes::deflated(rowsOf(image));
    const QByteArray zeros = PngBytes::deflated(QByteArray(16 * 1024 * 1024, 0));
    for (int i = 0; i < 4; ++i)
        stream += zeros;
    const QByteArray png = PngBytes::rgb(image.size(), stream, false);
    return png.left(png.size() - 8);
}

// The picture as a PNG whose stream holds a megabyte of empty blocks before its rows: far more
// than rows of that size ever take.
QByteArray pngPaddedWithEmptyBlocks(const QImage& image)
{
    const QByteArray rows = rowsOf(image);
    QByteArray stream("\x78\x01", 2);
    // A stored block of no bytes that is not the last: header bits 000, then LEN 0 and NLEN ~0.
    for (int i = 0; i < 200000; ++i)
        stream += QByteArray("\x00\x00\x00\xff\xff", 5);
    stream += PngBytes::deflated(rows);
    stream += QByteArray("\x03\x00", 2);
    QByteArray check(4, 0);
    qToBigEndian<quint32>(quint32(adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(rows.constData()),
                              uInt(rows.size()))),
        check.data());
    return PngBytes::rgb(image.size(), stream + check, true);
}

// A 2 x 2 grey TIFF, uncompressed, put together by hand: Qt writes TIFF only where its plugin is.
QByteArray tinyTiff()
{
    QByteArray tiff("II*\0", 4);
    const auto add32 = [&tiff](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        tiff.append(bytes, 4);
    };
    const auto add16 = [&tiff](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        tiff.append(bytes, 2);
    };
    const quint16 tags[][2] = { { 256, 2 }, { 257, 2 }, { 258, 8 }, { 259, 1 }, { 262, 1 }, { 273, 0 }, { 277, 1 },
        { 278, 2 }, { 279, 4 } };
    const quint32 entries = sizeof(tags) / sizeof(tags[0]);
    const quint32 pixelsAt = 8 + 2 + entries * 12 + 4;
    add32(8);
    add16(quint16(entries));
    for (const auto& tag : tags) {
        add16(tag[0]);
        add16(3); // SHORT, or LONG for the strip's offset
        add32(1);
        add32(tag[0] == 273 ? pixelsAt : tag[1]);
    }
    add32(0);
    return tiff + QByteArray("\x20\x60\xa0\xe0", 4);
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
        QDirIterator it(
            QStringLiteral(":/images"), { QStringLiteral("*.png") }, QDir::Files, QDirIterator::Subdirectories);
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

    // The title bar picture of the home is decoded before the first paint: it is stored without
    // row filters (its rows are plain colours, so it stays small), which halves its decoding
    // there. A file optimiser that brings the filters back doubles that cost again.
    void firstScreenPicturesHaveNoRowFilters_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("home title bar") << QStringLiteral(":/images/titlebar_bg.png");
    }
    void firstScreenPicturesHaveNoRowFilters()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray png = file.readAll();
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        QByteArray header;
        QByteArray compressed;
        for (qsizetype at = 8; at + 12 <= png.size();) {
            const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
            const QByteArray type = png.mid(at + 4, 4);
            if (type == "IHDR")
                header = png.mid(at + 8, length);
            else if (type == "IDAT")
                compressed += png.mid(at + 8, length);
            at += 12 + qsizetype(length);
        }
        QCOMPARE(header.size(), 13);
        const quint32 width = qFromBigEndian<quint32>(header.constData());
        const quint32 height = qFromBigEndian<quint32>(header.constData() + 4);
        const int bytesPerPixel = header.at(9) == 6 ? 4 : 3;
        QCOMPARE(int(header.at(8)), 8); // eight bits a sample, not interlaced
        QCOMPARE(int(header.at(12)), 0);
        const uLongf rowBytes = 1 + width * bytesPerPixel;
        QByteArray rows(qsizetype(rowBytes * height), Qt::Uninitialized);
        uLongf size = uLongf(rows.size());
        QCOMPARE(uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                     reinterpret_cast<const Bytef*>(compressed.constData()), uLong(compressed.size())),
            Z_OK);
        QCOMPARE(size, rowBytes * height);
        for (quint32 row = 0; row < height; ++row)
            QVERIFY2(rows.at(qsizetype(row * rowBytes)) == 0, qPrintable(QStringLiteral("row %1").arg(row)));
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
        QTest::newRow("PNG colour") << encode(quadrants(QImage::Format_RGB32), "PNG") << quarter << quarter << 0
                                    << false;
        QTest::newRow("PNG with alpha") << encode(quadrants(QImage::Format_ARGB32), "PNG") << quarter << quarter << 2
                                        << true;
        QTest::newRow("PNG palette") << encode(quadrants(QImage::Format_Indexed8), "PNG") << quarter << quarter << 0
                                     << false;
        QTest::newRow("PNG 16 bits") << encode(quadrants(QImage::Format_RGBA64), "PNG") << quarter << quarter << 1
                                     << false;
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
        QTest::newRow("BMP") << encode(quadrants(QImage::Format_RGB32), "BMP") << quarter << quarter << 0 << false;
        QTest::newRow("GIF") << fixture(QStringLiteral("quadrants.gif")) << quarter << quarter << 0 << false;
        QTest::newRow("JPEG progressive, within the working memory bound")
            << progressiveJpeg(quadrants(QImage::Format_RGB32)) << quarter << quarter << 12 << false;
        QTest::newRow("JPEG progressive of as many scans as may be")
            << JpegBytes::withScans(progressiveJpeg(quadrants(QImage::Format_RGB32)), KitImage::serverPictureMaxScans)
            << quarter << quarter << 12 << false;
        QTest::newRow("JPEG baseline far larger than drawn: one scan, decoded a row of blocks at a time")
            << encode(blank(4000, 4000), "JPEG") << QSize(60, 60) << QSize(60, 60) << -1 << false;
        // The stream past the last row is never read: a few megabytes of it may inflate to gigabytes.
        QTest::newRow("PNG whose stream goes on past its last row, cut off there")
            << pngGoingOnPastItsRows(quadrants(QImage::Format_RGB32)) << quarter << quarter << 0 << false;
        // An icon's PNG is judged by its own size, not by the directory's (at most 256 x 256).
        QTest::newRow("ICO whose directory says 16 x 16, holding a 400 x 300 PNG")
            << PngBytes::icon(encode(quadrants(QImage::Format_RGB32), "PNG"), 16) << quarter << quarter << 0 << false;
        QTest::newRow("ICO of a bitmap, through Qt's reader")
            << encode(quadrants(QImage::Format_RGB32).scaled(200, 150), "ICO") << quarter << quarter << 0 << false;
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
        if (tolerance < 0)
            return;
        for (int q = 0; q < 4; ++q) {
            QColor expected = quadrantColors[q];
            if (halfTransparent && q == 3)
                expected.setAlpha(128);
            const QColor got = image.pixelColor((q % 2) * image.width() / 2 + image.width() / 4,
                (q / 2) * image.height() / 2 + image.height() / 4);
            const int off = qMax(qMax(qAbs(got.red() - expected.red()), qAbs(got.green() - expected.green())),
                qMax(qAbs(got.blue() - expected.blue()), qAbs(got.alpha() - expected.alpha())));
            QVERIFY2(off <= tolerance,
                qPrintable(QStringLiteral("quadrant %1: %2 for %3")
                               .arg(q)
                               .arg(got.name(QColor::HexArgb), expected.name(QColor::HexArgb))));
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
        // A picture in several scans is held whole as coefficients while it is decoded, whatever
        // size it is decoded at.
        QTest::newRow("JPEG progressive 8192 x 8192")
            << progressiveJpeg(QImage(8192, 8192, QImage::Format_Grayscale8));
        QTest::newRow("JPEG progressive 64 x 64 whose frame claims 8192 x 8192")
            << claiming(progressiveJpeg(blank(64, 64)), QSize(8192, 8192), 0x11);
        QTest::newRow("JPEG sequential in a scan per component, claiming 8192 x 8192")
            << claiming(firstScanOneComponent(encode(blank(64, 64), "JPEG")), QSize(8192, 8192));
        QByteArray cut = encode(blank(64, 64), "JPEG");
        cut.truncate(segmentOf(cut, 0xC0) + 4);
        QTest::newRow("JPEG cut inside its frame header") << cut;
        QTest::newRow("PNG whose stream holds far more than its rows")
            << pngPaddedWithEmptyBlocks(blank(64, 48));
        QTest::newRow("ICO holding a PNG whose side passes the bound")
            << PngBytes::icon(encode(blank(40000, 1), "PNG"), 0);
        // Each scan is a pass of the decoder over the whole picture: a few bytes a scan made a
        // 2 MB picture of 100,000 scans cost a minute and a half.
        QTest::newRow("JPEG progressive of a scan more than may be")
            << JpegBytes::withScans(progressiveJpeg(blank(64, 64)), KitImage::serverPictureMaxScans + 1);
        // Only the formats the screens show are read, whatever decoders Qt has (built in or
        // plugins where installed).
        QTest::newRow("XPM") << encode(quadrants(QImage::Format_RGB32), "XPM");
        QTest::newRow("PPM") << encode(quadrants(QImage::Format_RGB32), "PPM");
        QTest::newRow("XBM") << encode(quadrants(QImage::Format_Mono), "XBM");
        QTest::newRow("SVG") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">"
                                           "<rect width=\"400\" height=\"300\" fill=\"red\"/></svg>");
        QTest::newRow("TIFF") << tinyTiff();
        QTest::newRow("cursor holding a PNG") << [] {
            QByteArray cursor = PngBytes::icon(encode(quadrants(QImage::Format_RGB32), "PNG"), 16);
            cursor[2] = 2;
            return cursor;
        }();
    }
    void serverPicturesRefused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(bytes.size() > 16);
        QVERIFY(KitImage::decodeServerPicture(bytes, QSize(320, 120)).isNull());
    }

    // One budget of work for every picture, whatever its format and decoder: pictures a screen
    // shows decode well within it; one whose decoding passes it is stopped there and is no
    // picture, through libpng (asked before each row) and through Qt's readers, which cannot be
    // stopped and are given no more of the file. Unbounded, the 8.3 MB GIF cost 48 s of CPU (its
    // codes expanded past the frame's last pixel), the 500 KB one 2.9 s, the 16-bit Paeth PNG
    // 1.5 s and the largest JPEG of 100 scans the bounds let through 0.5 s: that one is given a
    // fifth of the budget, so that it passes its budget as many times over on any machine.
    void serverPicturesWithinTheBudget_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("budgetMs");
        QTest::addColumn<bool>("shown");
        const int budget = DecodeBudget::defaultCpuMs;
        const QSize area(2048, 2048);
        QTest::newRow("GIF 2048 x 2048 whose codes end with its pixels")
            << GifBytes::longestCodes(area) << budget << true;
        QTest::newRow("GIF of 500 KB repeating its longest code")
            << GifBytes::longestCodes(area, 500 * 1024) << budget << false;
        QTest::newRow("GIF of 8.3 MB repeating its longest code")
            << GifBytes::longestCodes(area, 8'300'000) << budget << false;
        QTest::newRow("PNG 16-bit 8192 x 8192, Paeth-filtered")
            << PngBytes::paethRgba16(QSize(8192, 8192)) << budget << false;
        QTest::newRow("PNG 16-bit 1024 x 1024, Paeth-filtered")
            << PngBytes::paethRgba16(QSize(1024, 1024)) << budget << true;
        QTest::newRow("JPEG progressive 400 x 300 of 100 scans")
            << JpegBytes::withScans(progressiveJpeg(quadrants(QImage::Format_RGB32)), KitImage::serverPictureMaxScans)
            << budget << true;
        const QImage grey = blank(2800, 2800).convertToFormat(QImage::Format_Grayscale8);
        QTest::newRow("JPEG progressive 2800 x 2800 of 100 scans, a fifth of the budget")
            << JpegBytes::withScans(progressiveJpeg(grey), KitImage::serverPictureMaxScans) << budget / 5 << false;
    }
    void serverPicturesWithinTheBudget()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, budgetMs);
        QFETCH(bool, shown);
        QVERIFY(!bytes.isEmpty() && bytes.size() < 8 * 1024 * 1024);
        DecodeBudget budget({}, budgetMs);
        const QImage image = KitImage::decodeServerPicture(bytes, QSize(320, 120), budget);
        QCOMPARE(!image.isNull(), shown);
        // Refused by the budget, not by a bound.
        QCOMPARE(budget.isSpent(), !shown);
    }

    // A PNG's text is never inflated: a file of a thousand compressed text chunks, each 8 KB
    // inflating to 8 MB (8 GB of text, which took a minute and as much memory), decodes in a
    // process held to 256 MB more memory and 2 s of processor time.
    void textChunksCostTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("zTXt") << QByteArray("zTXt");
        QTest::newRow("iTXt") << QByteArray("iTXt");
    }
    void textChunksCostTheirBytes()
    {
        QFETCH(QByteArray, type);
        const QByteArray png
            = PngBytes::withTextChunks(encode(quadrants(QImage::Format_RGB32), "PNG"), type, 999, 7'990'000);
        QVERIFY(png.size() > 7'000'000 && png.size() < 8 * 1024 * 1024);
        // The child may map 256 MB more than this process has mapped.
        QFile statm(QStringLiteral("/proc/self/statm"));
        QVERIFY(statm.open(QIODevice::ReadOnly));
        const long pages = statm.readAll().split(' ').value(0).toLong();
        QVERIFY(pages > 0);
        const pid_t child = fork();
        if (child == 0) {
            const rlimit memory { rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 256 * 1024 * 1024, RLIM_INFINITY };
            const rlimit processor { 2, RLIM_INFINITY };
            ::setrlimit(RLIMIT_AS, &memory);
            ::setrlimit(RLIMIT_CPU, &processor);
            const QImage image = KitImage::decodeServerPicture(png, QSize(100, 75));
            _exit(image.size() == QSize(100, 75) && image.pixelColor(25, 20) == quadrantColors[0] ? 0 : 1);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // What a JPEG header says, read before anything is decoded, and the coefficient memory the
    // decoder holds for it: a whole picture's worth only when it comes in several scans.
    void jpegHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("multiScan");
        QTest::addColumn<qint64>("coefficientBytes");
        QTest::addColumn<int>("scans");
        const QByteArray baseline = encode(blank(400, 300), "JPEG");
        // 4:2:0 sampling, as Qt writes colour: luma 50 x 38 blocks, each chroma 25 x 19, 128 bytes a block.
        const qint64 coefficients400x300 = (50 * 38 + 2 * 25 * 19) * 128;
        // Qt writes libjpeg's progressive script: 10 scans in colour.
        const QByteArray progressive = progressiveJpeg(blank(400, 300));
        QTest::newRow("baseline, one scan") << baseline << true << QSize(400, 300) << false << qint64(0) << 1;
        QTest::newRow("progressive 4:2:0")
            << progressive << true << QSize(400, 300) << true << coefficients400x300 << 10;
        QTest::newRow("progressive claiming 8192 x 8192 at 4:4:4")
            << claiming(progressiveJpeg(blank(64, 64)), QSize(8192, 8192), 0x11) << true << QSize(8192, 8192) << true
            << qint64(3) * 1024 * 1024 * 128 << 10;
        QTest::newRow("progressive, its last scan again and again")
            << JpegBytes::withScans(progressive, 5000) << true << QSize(400, 300) << true << coefficients400x300
            << 5000;
        QTest::newRow("progressive, cut inside its last scan")
            << progressive.left(progressive.size() - 4) << true << QSize(400, 300) << true << coefficients400x300 << 10;
        QTest::newRow("progressive, scans after its end are not read")
            << progressive + JpegBytes::withScans(progressive, 12).mid(progressive.size() - 2) << true
            << QSize(400, 300) << true << coefficients400x300 << 10;
        QTest::newRow("sequential, scan per component")
            << firstScanOneComponent(baseline) << true << QSize(400, 300) << true << coefficients400x300 << 1;
        QByteArray noScan = baseline;
        noScan.truncate(segmentOf(noScan, 0xDA) - 2);
        QTest::newRow("ends before its first scan") << noScan << false << QSize() << false << qint64(0) << 0;
        QByteArray lossless = baseline;
        lossless[segmentOf(lossless, 0xC0) - 1] = char(0xC3);
        QTest::newRow("lossless frame") << lossless << false << QSize() << false << qint64(0) << 0;
        QTest::newRow("empty height")
            << claiming(baseline, QSize(400, 0)) << false << QSize() << false << qint64(0) << 0;
        QTest::newRow("not a JPEG") << encode(blank(4, 4), "PNG") << false << QSize() << false << qint64(0) << 0;
    }
    void jpegHeaders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QSize, size);
        QFETCH(bool, multiScan);
        QFETCH(qint64, coefficientBytes);
        QFETCH(int, scans);
        const JpegHeader header = JpegHeader::read(bytes);
        QCOMPARE(header.isValid(), valid);
        if (!valid)
            return;
        QCOMPARE(header.size(), size);
        QCOMPARE(header.isMultiScan(), multiScan);
        QCOMPARE(header.coefficientBytes(), coefficientBytes);
        QCOMPARE(header.scanCount(), scans);
    }
};

QTEST_MAIN(TestKitImage)
#include "tst_kitimage.moc"
