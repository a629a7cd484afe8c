// The memory and time a screen of server pictures costs to decode: eleven pictures (the home's three
// carousel pages and a bulletin list of eight) handed to ImageLoader::decode together, as they
// arrive, each drawn at a bulletin icon's size. Each kind of picture runs in a child process of its
// own, since a process's peak memory (VmHWM) only grows; the pictures are made by the parent and read
// from a file by the child, whose figure is its peak above what it held before decoding. Medians over
// repeated children.
//
// Then a carousel of many distinct 8 MB pictures (100 and 300 addresses) asked of the image loader at
// once, fetched from a server on 127.0.0.1 in the parent and drawn at a carousel page's size: the
// child's peak covers the bodies fetched and waiting to be decoded. The headline stays the worst
// screen of eleven.
#include "GifBytes.h"
#include "JpegBytes.h"
#include "LoopbackHttpServer.h"
#include "PeakMemory.h"
#include "ProcessCpu.h"
#include "PngBytes.h"

#include "net/ImageLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
constexpr int picturesOnScreen = 11;
constexpr int runs = 3;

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

// A 64 x 64 PNG of about 8 MB whose compressed stream goes on after its rows with about 8 GB of
// zeros: what a decoder that reads the stream to its end inflates.
QByteArray inflatingPng()
{
    QByteArray rows;
    for (int y = 0; y < 64; ++y) {
        rows += char(0);
        for (int x = 0; x < 64 * 3; ++x)
            rows += char((x + y) & 0xFF);
    }
    const QByteArray zeros = PngBytes::deflated(QByteArray(64 * 1024 * 1024, 0));
    QByteArray stream = QByteArray("\x78\x01", 2) + PngBytes::deflated(rows);
    for (int i = 0; i < 128; ++i)
        stream += zeros;
    // The last, empty block; the stream's checksum never comes.
    stream += QByteArray("\x03\x00", 2);
    return PngBytes::rgb(QSize(64, 64), stream, true);
}

// An icon whose directory says 256 x 256 (a size byte of 0) and whose image is a 4096 x 4096 PNG
// with alpha.
QByteArray iconHoldingLargePng()
{
    return PngBytes::icon(encode(pattern(4096, QImage::Format_ARGB32), "png"), 0);
}

// About 7.7 MB of PNG: 1600 x 1600 pixels of noise, which deflate cannot shrink.
QByteArray noisePng()
{
    QImage image(1600, 1600, QImage::Format_RGB32);
    QRandomGenerator random(1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xFF000000;
    }
    return encode(image, "png");
}

// A 64 x 64 PNG with 50 compressed text chunks of the type before its rows, each 8 KB inflating
// to 8 MB of text.
QByteArray textChunksPng(const char* type)
{
    return PngBytes::withTextChunks(encode(pattern(64), "png"), type, 50, 7'990'000);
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
    if (kind == QLatin1String("ico_png_4096_in_256"))
        return iconHoldingLargePng();
    if (kind == QLatin1String("png_64_inflating_8gb"))
        return inflatingPng();
    if (kind == QLatin1String("png_ztxt_50_chunks_of_8mb"))
        return textChunksPng("zTXt");
    if (kind == QLatin1String("png_itxt_50_chunks_of_8mb"))
        return textChunksPng("iTXt");
    // Grey, so that its coefficients pass the working memory check; its last scan again and again:
    // as many scans as a picture may have, and far more.
    const auto greyScans = [](int scans) {
        return JpegBytes::withScans(
            encode(pattern(2800).convertToFormat(QImage::Format_Grayscale8), "jpeg", true), scans);
    };
    if (kind == QLatin1String("jpeg_progressive_2800_grey_100_scans"))
        return greyScans(100);
    if (kind == QLatin1String("jpeg_progressive_2800_grey_2000_scans"))
        return greyScans(2000);
    // A 2048 x 2048 GIF whose stream goes on past its last pixel repeating its longest code, and a
    // 16-bit PNG of the largest size taken, each row under the Paeth filter.
    if (kind == QLatin1String("gif_2048_500kb_longest_code"))
        return GifBytes::longestCodes(QSize(2048, 2048), 500 * 1024);
    if (kind == QLatin1String("gif_2048_8mb_longest_code"))
        return GifBytes::longestCodes(QSize(2048, 2048), 8'300'000);
    if (kind == QLatin1String("png16_8192_paeth"))
        return PngBytes::paethRgba16(QSize(8192, 8192));
    return QByteArray();
}

// Asks for count pictures through ask (with each one's index and its answer), waits for every answer
// and prints "peak_mb ms shown cpu_ms": the peak above what the process held before asking, and the
// CPU time used meanwhile.
int measure(int count, const std::function<void(int i, QObject* context, const ImageLoader::Done& done)>& ask)
{
    const double before = peakRssMb();
    const double cpuBefore = processCpuSeconds() * 1e3;
    QElapsedTimer timer;
    timer.start();
    int done = 0;
    int shown = 0;
    QObject context;
    for (int i = 0; i < count; ++i) {
        ask(i, &context, [&](const QImage& image) {
            ++done;
            shown += image.isNull() ? 0 : 1;
            if (done == count)
                QCoreApplication::quit();
        });
    }
    QCoreApplication::exec();
    std::printf("%.1f %.1f %d %.1f\n", peakRssMb() - before, double(timer.nsecsElapsed()) / 1e6, shown,
        processCpuSeconds() * 1e3 - cpuBefore);
    return 0;
}

// In the child: a carousel of count distinct pictures at base going round twice, each page's picture
// asked for when it comes and waited for, as the carousel shows them; prints the fetches of the
// second round and its CPU time, "fetches cpu_ms".
int turnsChild(const QString& base, int count)
{
    ImageLoader& loader = ImageLoader::shared();
    QObject context;
    double roundCpu = 0;
    int roundFetches = 0;
    for (int round = 0; round < 2; ++round) {
        const int fetchesBefore = loader.fetchCount();
        const double cpuBefore = processCpuSeconds() * 1e3;
        for (int i = 0; i < count; ++i) {
            QEventLoop loop;
            loader.loadImage(base + QStringLiteral("turn/%1.png").arg(i), QSize(640, 300), &context,
                [&loop](const QImage&) { loop.quit(); });
            if (!loader.isIdle())
                loop.exec();
        }
        roundFetches = loader.fetchCount() - fetchesBefore;
        roundCpu = processCpuSeconds() * 1e3 - cpuBefore;
    }
    std::printf("%d %.1f\n", roundFetches, roundCpu);
    return 0;
}

// In the child: decodes a screen of the picture in the file and prints "peak_mb ms shown".
int child(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    return measure(picturesOnScreen, [&bytes](int, QObject* context, const ImageLoader::Done& done) {
        ImageLoader::decode(bytes, QSize(100, 100), context, done);
    });
}

// In the child: asks the image loader for count distinct pictures at base at once, as a screen of
// that many does, and prints as above.
int carouselChild(const QString& base, int count)
{
    return measure(count, [&base](int i, QObject* context, const ImageLoader::Done& done) {
        ImageLoader::shared().loadImage(base + QStringLiteral("ad/%1.png").arg(i), QSize(640, 300), context, done);
    });
}

// Runs the child with the arguments, serving the event loop meanwhile (the picture server lives
// here), and returns its figures, or nothing when it failed.
QList<QByteArray> runChild(const QStringList& arguments)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    loop.exec();
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    return figures.size() >= 2 ? figures : QList<QByteArray>();
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]));
    if (argc == 4 && QByteArray(argv[1]) == "--carousel")
        return carouselChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    if (argc == 4 && QByteArray(argv[1]) == "--turns")
        return turnsChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());

    const QStringList kinds = { QStringLiteral("png_5600"), QStringLiteral("jpeg_baseline_8192"),
        QStringLiteral("jpeg_progressive_2800"), QStringLiteral("jpeg_progressive_8192"),
        QStringLiteral("jpeg_progressive_8192_claimed"), QStringLiteral("ico_png_4096_in_256"),
        QStringLiteral("png_64_inflating_8gb"), QStringLiteral("png_ztxt_50_chunks_of_8mb"),
        QStringLiteral("png_itxt_50_chunks_of_8mb"), QStringLiteral("jpeg_progressive_2800_grey_100_scans"),
        QStringLiteral("jpeg_progressive_2800_grey_2000_scans"), QStringLiteral("gif_2048_500kb_longest_code"),
        QStringLiteral("gif_2048_8mb_longest_code"), QStringLiteral("png16_8192_paeth") };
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
        std::vector<double> cpu;
        int shown = 0;
        for (int run = 0; run < runs; ++run) {
            const QList<QByteArray> figures = runChild({ QStringLiteral("--child"), path });
            if (figures.isEmpty()) {
                std::fprintf(stderr, "%s: the child failed\n", qPrintable(kind));
                return 1;
            }
            peaks.push_back(figures[0].toDouble());
            times.push_back(figures[1].toDouble());
            shown = figures[2].toInt();
            cpu.push_back(figures[3].toDouble());
        }
        std::printf("pictures_%s_shown: %d of %d\n", qPrintable(kind), shown, picturesOnScreen);
        std::printf("pictures_%s_ms: %.1f ms\n", qPrintable(kind), median(times));
        std::printf("pictures_%s_cpu_ms: %.1f ms\n", qPrintable(kind), median(cpu));
        std::printf("pictures_%s_peak_mb: %.1f MB\n", qPrintable(kind), median(peaks));
        worst = std::max(worst, median(peaks));
    }

    LoopbackHttpServer server;
    server.setReply({ 200, noisePng(), "image/png" });
    for (const int count : { 100, 300 }) {
        const QList<QByteArray> figures
            = runChild({ QStringLiteral("--carousel"), server.baseUrl(), QString::number(count) });
        if (figures.isEmpty()) {
            std::fprintf(stderr, "carousel of %d: the child failed\n", count);
            return 1;
        }
        std::printf("pictures_carousel_%d_distinct_8mb_shown: %d of %d\n", count, figures[2].toInt(), count);
        std::printf("pictures_carousel_%d_distinct_8mb_ms: %.1f ms\n", count, figures[1].toDouble());
        std::printf("pictures_carousel_%d_distinct_8mb_peak_mb: %.1f MB\n", count, figures[0].toDouble());
    }
    // 100 pages whose decoded pictures (640 x 640) pass the loader's memory together.
    const QList<QByteArray> turns = runChild({ QStringLiteral("--turns"), server.baseUrl(), QStringLiteral("100") });
    if (turns.isEmpty()) {
        std::fprintf(stderr, "carousel turns: the child failed\n");
        return 1;
    }
    std::printf("pictures_carousel_100_second_round_fetches: %d of 100\n", turns[0].toInt());
    std::printf("pictures_carousel_100_second_round_cpu_ms: %.1f ms\n", turns[1].toDouble());
    std::printf("pictures_screen_peak_mb: %.1f MB\n", worst);
    return 0;
}
