// The memory and time a screen of server pictures costs to decode: eleven pictures (the home's three
// carousel pages and a bulletin list of eight) handed to ImageLoader::decode together, as they
// arrive, each drawn at a bulletin icon's size. Each kind of picture runs in a child process of its
// own, since a process's peak memory (VmHWM) only grows; the pictures are made by the parent and read
// from a file by the child, whose figure is its peak above what it held before decoding. Medians over
// repeated children.
#include "net/ImageLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int picturesOnScreen = 11;
constexpr int runs = 3;

double vmHwmMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A picture with some detail, so that its encoding is not trivially small.
QImage pattern(int side, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(side, side, format);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb((x / 64) * 8 % 256, (y / 64) * 8 % 256, 128));
    return image;
}

QByteArray encode(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A small progressive picture whose frame header claims 8192 x 8192 with every component at full
// resolution.
QByteArray lyingProgressive()
{
    QByteArray jpeg = encode(pattern(64), "jpeg", true);
    for (qsizetype at = 2; at + 4 <= jpeg.size();) {
        if (uchar(jpeg[at + 1]) == 0xC2) {
            jpeg[at + 5] = char(0x20);
            jpeg[at + 6] = 0;
            jpeg[at + 7] = char(0x20);
            jpeg[at + 8] = 0;
            for (int c = 0; c < uchar(jpeg[at + 9]); ++c)
                jpeg[at + 11 + 3 * c] = char(0x11);
            break;
        }
        at += 2 + ((uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]));
    }
    return jpeg;
}

QByteArray picture(const QString& kind)
{
    if (kind == QLatin1String("jpeg_baseline_8192"))
        return encode(pattern(8192), "jpeg");
    if (kind == QLatin1String("jpeg_progressive_8192"))
        return encode(pattern(8192), "jpeg", true);
    if (kind == QLatin1String("jpeg_progressive_8192_claimed"))
        return lyingProgressive();
    if (kind == QLatin1String("jpeg_progressive_2800"))
        return encode(pattern(2800), "jpeg", true);
    if (kind == QLatin1String("png_5600"))
        return encode(pattern(5600), "png");
    return QByteArray();
}

// In the child: decodes a screen of the picture in the file and prints "peak_mb ms shown".
int child(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    const double before = vmHwmMb();
    QElapsedTimer timer;
    timer.start();
    int done = 0;
    int shown = 0;
    QObject context;
    for (int i = 0; i < picturesOnScreen; ++i) {
        ImageLoader::decode(bytes, QSize(100, 100), &context, [&](const QImage& image) {
            ++done;
            shown += image.isNull() ? 0 : 1;
            if (done == picturesOnScreen)
                QCoreApplication::quit();
        });
    }
    QCoreApplication::exec();
    std::printf("%.1f %.1f %d\n", vmHwmMb() - before, double(timer.nsecsElapsed()) / 1e6, shown);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]));

    const QStringList kinds = { QStringLiteral("png_5600"), QStringLiteral("jpeg_baseline_8192"),
        QStringLiteral("jpeg_progressive_2800"), QStringLiteral("jpeg_progressive_8192"),
        QStringLiteral("jpeg_progressive_8192_claimed") };
    QTemporaryDir dir;
    double worst = 0;
    for (const QString& kind : kinds) {
        const QString path = dir.filePath(kind);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(picture(kind)) <= 0)
            return 1;
        file.close();
        std::vector<double> peaks;
        std::vector<double> times;
        int shown = 0;
        for (int run = 0; run < runs; ++run) {
            QProcess process;
            process.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), path });
            if (!process.waitForFinished(300000) || process.exitCode() != 0) {
                std::fprintf(stderr, "%s: the child failed\n", qPrintable(kind));
                return 1;
            }
            const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
            if (figures.size() != 3)
                return 1;
            peaks.push_back(figures[0].toDouble());
            times.push_back(figures[1].toDouble());
            shown = figures[2].toInt();
        }
        std::printf("pictures_%s_shown: %d of %d\n", qPrintable(kind), shown, picturesOnScreen);
        std::printf("pictures_%s_ms: %.1f ms\n", qPrintable(kind), median(times));
        std::printf("pictures_%s_peak_mb: %.1f MB\n", qPrintable(kind), median(peaks));
        worst = std::max(worst, median(peaks));
    }
    std::printf("pictures_screen_peak_mb: %.1f MB\n", worst);
    return 0;
}
