#include "platform/kit/KitImage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <png.h>

KitImage::KitImage(const QPixmap& pixmap)
    : pixmap(pixmap)
{
}

namespace {
// A PNG file decoded with libpng's simplified reader. Qt's image reader looks through the whole
// image-format plugin folder the first time it reads anything, which the first screen would pay
// for its few small pictures before its first paint. Null when the bytes are no PNG.
QImage decodePng(const QByteArray& bytes)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), static_cast<size_t>(bytes.size())))
        return QImage();
    const bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
    // Four bytes a pixel in the order of Qt's 32-bit formats (0xAARRGGBB in native order); an
    // opaque picture gets 0xFF alpha bytes, as RGB32 wants them.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png.format = PNG_FORMAT_BGRA;
#else
    png.format = PNG_FORMAT_ARGB;
#endif
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height),
        alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull() || !png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return QImage();
    }
    return image;
}

// Server pictures: a side longer than this is refused whatever the area, so that one row of the
// picture stays small.
constexpr qint64 serverPictureMaxSide = 32768;

bool withinSourceBounds(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= serverPictureMaxSide && height <= serverPictureMaxSide
        && width * height <= KitImage::serverPictureSourceMaxPixels;
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int alphaByte = 3;
#else
constexpr int alphaByte = 0;
#endif

// Takes a picture's rows from the top, each four bytes a pixel in the order of Qt's 32-bit formats
// with straight alpha, and makes the picture at a smaller size: each pixel of the result is the
// alpha-weighted average of the box of source pixels that falls on it. It holds one row of sums,
// never the source picture.
class RowShrinker {
public:
    void start(int sourceWidth, int sourceHeight, const QSize& size, bool alpha)
    {
        image = QImage();
        this->sourceHeight = 0;
        rowsIn = 0;
        if (size.isEmpty() || sourceWidth < size.width() || sourceHeight < size.height())
            return;
        image = QImage(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (image.isNull())
            return;
        this->sourceWidth = sourceWidth;
        this->sourceHeight = sourceHeight;
        columnOf.resize(size_t(sourceWidth));
        columnCount.assign(size_t(size.width()), 0);
        for (int x = 0; x < sourceWidth; ++x) {
            columnOf[size_t(x)] = int(qint64(x) * size.width() / sourceWidth);
            ++columnCount[size_t(columnOf[size_t(x)])];
        }
        sums.assign(size_t(size.width()) * 4, 0);
        rowsIn = 0;
        rowsInSums = 0;
    }

    void addRow(const uchar* pixels)
    {
        if (rowsIn >= sourceHeight)
            return;
        for (int x = 0; x < sourceWidth; ++x) {
            const uchar* pixel = pixels + size_t(x) * 4;
            quint64* sum = &sums[size_t(columnOf[size_t(x)]) * 4];
            const quint64 a = pixel[alphaByte];
            for (int c = 0; c < 4; ++c)
                sum[c] += c == alphaByte ? a : pixel[c] * a;
        }
        const int row = outputRow(rowsIn);
        ++rowsIn;
        ++rowsInSums;
        if (rowsIn == sourceHeight || outputRow(rowsIn) != row)
            emitRow(row);
    }

    // The picture once every source row is in, else null.
    QImage result() const { return sourceHeight > 0 && rowsIn == sourceHeight ? image : QImage(); }

private:
    int outputRow(int sourceRow) const { return int(qint64(sourceRow) * image.height() / sourceHeight); }

    void emitRow(int row)
    {
        uchar* out = image.scanLine(row);
        for (int x = 0; x < image.width(); ++x) {
            const quint64 n = quint64(columnCount[size_t(x)]) * quint64(rowsInSums);
            quint64* sum = &sums[size_t(x) * 4];
            const quint64 a = (sum[alphaByte] + n / 2) / n;
            for (int c = 0; c < 4; ++c) {
                const quint64 value = c == alphaByte ? a : std::min(a, (sum[c] + 255 * n / 2) / (255 * n));
                out[size_t(x) * 4 + size_t(c)] = uchar(value);
                sum[c] = 0;
            }
        }
        rowsInSums = 0;
    }

    QImage image;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int rowsIn = 0;
    int rowsInSums = 0;
    std::vector<int> columnOf;
    std::vector<int> columnCount;
    std::vector<quint64> sums;
};

struct PngSource {
    const uchar* data;
    size_t size;
    size_t at;
};

void readPngBytes(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

// libpng's errors end the decoding through its jump, without a word on standard error.
void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) { }

struct PngReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The part of decodePngScaled that libpng may jump out of: it makes no object that needs its
// destructor run; what it fills lives in its caller.
void readPngScaled(png_structp png, png_infop info, const QSize& drawn, RowShrinker& shrinker,
    std::vector<uchar>& row, std::vector<uchar>& grid)
{
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!withinSourceBounds(width, height))
        return;
    const int colorType = png_get_color_type(png, info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    // Every pixel as four 8-bit bytes in the order of Qt's 32-bit formats (0xAARRGGBB in native
    // order), 0xFF alpha for an opaque picture.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#else
    png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
#endif
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return;
    row.resize(size_t(width) * 4);
    const QSize size = KitImage::serverPictureSize(QSize(int(width), int(height)), drawn);

    if (!interlaced) {
        shrinker.start(int(width), int(height), size, alpha);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            shrinker.addRow(row.data());
        }
        return;
    }
    // An interlaced picture comes in seven passes, each a sub-picture of its own. The first pass
    // alone holds every eighth pixel both ways, the first three every fourth, the first five every
    // second: only the passes for the coarsest grid that is still at least the decoded size are
    // read, and that grid is shrunk as above.
    int step = 8;
    while (step > 1
        && ((width + png_uint_32(step) - 1) / png_uint_32(step) < png_uint_32(size.width())
            || (height + png_uint_32(step) - 1) / png_uint_32(step) < png_uint_32(size.height())))
        step /= 2;
    const png_uint_32 gridWidth = (width + png_uint_32(step) - 1) / png_uint_32(step);
    const png_uint_32 gridHeight = (height + png_uint_32(step) - 1) / png_uint_32(step);
    grid.assign(size_t(gridWidth) * gridHeight * 4, 0);
    const int lastPass = step == 8 ? 0 : step == 4 ? 2 : step == 2 ? 4 : 6;
    for (int pass = 0; pass <= lastPass; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(width, pass);
        const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
        if (columns == 0 || rows == 0)
            continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, row.data(), nullptr);
            const png_uint_32 y = PNG_ROW_FROM_PASS_ROW(r, pass);
            if (y % png_uint_32(step) != 0)
                continue;
            for (png_uint_32 c = 0; c < columns; ++c) {
                const png_uint_32 x = PNG_COL_FROM_PASS_COL(c, pass);
                if (x % png_uint_32(step) == 0)
                    std::memcpy(&grid[(size_t(y / png_uint_32(step)) * gridWidth + x / png_uint_32(step)) * 4],
                        &row[size_t(c) * 4], 4);
            }
        }
    }
    shrinker.start(int(gridWidth), int(gridHeight), size, alpha);
    for (png_uint_32 y = 0; y < gridHeight; ++y)
        shrinker.addRow(&grid[size_t(y) * gridWidth * 4]);
}

QImage decodePngScaled(const QByteArray& bytes, const QSize& drawn)
{
    RowShrinker shrinker;
    std::vector<uchar> row;
    std::vector<uchar> grid;
    PngSource source { reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()), 0 };
    PngReadStruct read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!read.png)
        return QImage();
    read.info = png_create_info_struct(read.png);
    if (!read.info)
        return QImage();
    png_set_read_fn(read.png, &source, readPngBytes);
    if (setjmp(png_jmpbuf(read.png)))
        return QImage();
    readPngScaled(read.png, read.info, drawn, shrinker, row, grid);
    return shrinker.result();
}

// Other formats through Qt's reader: JPEG decodes straight to a smaller size; a format that
// cannot is read only when its full size is within the bound.
QImage decodeWithReader(const QByteArray& bytes, const QSize& drawn)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt's own allocation check as well, at the most any path here allocates (JPEG's scaled
    // decoding makes at most twice the decoded size each way before its final scaling).
    reader.setAllocationLimit(int(KitImage::serverPictureMaxPixels * 4 * 4 / (1024 * 1024)));
    const QSize source = reader.size();
    if (!withinSourceBounds(source.width(), source.height()))
        return QImage();
    const QSize size = KitImage::serverPictureSize(source, drawn);
    if (size != source) {
        if (!reader.supportsOption(QImageIOHandler::ScaledSize)
            && qint64(source.width()) * source.height() > KitImage::serverPictureMaxPixels)
            return QImage();
        reader.setScaledSize(size);
    }
    return reader.read();
}

// PNG files through libpng directly, others with the decoder that the extension names (Qt's
// reader otherwise loads every image-format plugin to ask whether it wants the file). A file whose
// contents do not match its extension is still read, by content.
QPixmap load(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QImage image = decodePng(file.readAll());
            if (!image.isNull())
                return QPixmap::fromImage(image);
        }
    }
    QImageReader reader(path, suffix.toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull())
        return QPixmap::fromImage(image);
    QPixmap pixmap;
    pixmap.load(path);
    return pixmap;
}
} // namespace

KitImage KitImage::named(const QString& name)
{
    static QHash<QString, QPixmap> cache;
    if (name.isEmpty())
        return KitImage();
    auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return KitImage(*found);
    QString path = QStringLiteral(":/images/") + name;
    if (QFileInfo(name).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) != 0
        && QFileInfo(name).suffix().compare(QStringLiteral("jpg"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".png");
    QPixmap pixmap;
    if (QFileInfo::exists(path))
        pixmap = load(path);
    cache.insert(name, pixmap);
    return KitImage(pixmap);
}

QSize KitImage::serverPictureSize(const QSize& source, const QSize& drawn)
{
    if (source.isEmpty())
        return QSize();
    const double width = source.width();
    const double height = source.height();
    // Large enough to cover the drawn size both ways, keeping the picture's proportions.
    double factor = drawn.isEmpty() ? 1.0 : std::min(1.0, std::max(drawn.width() / width, drawn.height() / height));
    factor = std::min(factor, std::sqrt(double(serverPictureMaxPixels) / (width * height)));
    QSize size(std::max(1, int(std::round(width * factor))), std::max(1, int(std::round(height * factor))));
    // Rounding may pass the bound by a row or a column.
    while (qint64(size.width()) * size.height() > serverPictureMaxPixels) {
        if (size.width() >= size.height())
            size.rwidth() -= 1;
        else
            size.rheight() -= 1;
    }
    return size;
}

QImage KitImage::decodeServerPicture(const QByteArray& bytes, const QSize& drawn)
{
    if (bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) == 0)
        return decodePngScaled(bytes, drawn);
    return decodeWithReader(bytes, drawn);
}

KitImage KitImage::stretchableImage(int leftCapWidth, int topCapHeight) const
{
    KitImage copy(*this);
    copy.leftCap = qBound(0, leftCapWidth, qMax(0, pixmap.width() - 1));
    copy.topCap = qBound(0, topCapHeight, qMax(0, pixmap.height() - 1));
    return copy;
}

void KitImage::draw(QPainter& painter, const QRectF& target) const
{
    if (pixmap.isNull())
        return;
    if (leftCap == 0 && topCap == 0) {
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        return;
    }
    // One stretched column and row, as a stretchable image defines them.
    const int right = leftCap > 0 ? pixmap.width() - leftCap - 1 : 0;
    const int bottom = topCap > 0 ? pixmap.height() - topCap - 1 : 0;
    qDrawBorderPixmap(&painter, target.toRect(), QMargins(leftCap, topCap, right, bottom), pixmap);
}
