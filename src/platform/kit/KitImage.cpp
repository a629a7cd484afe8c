#include "platform/kit/KitImage.h"

#include "platform/kit/BudgetDevice.h"
#include "platform/kit/DecodeBudget.h"
#include "platform/kit/JpegHeader.h"
#include "platform/kit/ScaledPngDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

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
    if (image.isNull()
        || !png_image_finish_read(
            &png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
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

// The size a server picture of that source size is decoded at; empty when it is refused.
QSize serverDecodedSize(const QSize& source, const QSize& drawn)
{
    if (!withinSourceBounds(source.width(), source.height()))
        return QSize();
    return KitImage::serverPictureSize(source, drawn);
}

// The formats a server's picture may be in, told by the bytes it begins with: PNG, JPEG, GIF, ICO
// and BMP, those the screens show. Anything else is no picture, whatever Qt's reader could make of
// it: left to guess, the reader tries every image-format plugin installed (SVG, TIFF, WebP...).
QByteArray serverPictureFormat(const QByteArray& bytes)
{
    if (ScaledPngDecoder::isPng(bytes))
        return "png";
    if (JpegHeader::isJpeg(bytes))
        return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.startsWith("BM"))
        return "bmp";
    // An icon's header: reserved 0, type 1 (an icon, not a cursor), at least one image.
    if (bytes.size() >= 6 && bytes.startsWith(QByteArrayView("\0\0\1\0", 4)) && (bytes[4] != 0 || bytes[5] != 0))
        return "ico";
    return QByteArray();
}

// The PNG file that an icon holds as its first image, which is the one Qt's icon reader decodes;
// empty when its first image is a bitmap. The reader takes such a PNG whole, at the size the PNG
// declares, whatever the icon's directory says (one byte a side, so at most 256), so it is decoded
// here as any PNG is. The PNG runs from its offset for the length the directory gives, or to the
// end of the file.
QByteArray pngInIcon(const QByteArray& icon)
{
    constexpr qsizetype headerBytes = 6;
    constexpr qsizetype entryBytes = 16;
    if (icon.size() < headerBytes + entryBytes)
        return QByteArray();
    const auto* data = reinterpret_cast<const uchar*>(icon.constData());
    const qint64 length = qFromLittleEndian<quint32>(data + headerBytes + 8);
    const qint64 offset = qFromLittleEndian<quint32>(data + headerBytes + 12);
    if (offset >= icon.size())
        return QByteArray();
    const QByteArray image
        = QByteArray::fromRawData(icon.constData() + offset, qsizetype(std::min<qint64>(length, icon.size() - offset)));
    return ScaledPngDecoder::isPng(image) ? image : QByteArray();
}

// JPEG, GIF and bitmap icons and BMP through Qt's reader, with the decoder of the format told by
// the bytes and no other: JPEG decodes straight to a smaller size; a format that cannot is read
// only when its full size is within the bound. A JPEG whose header is unreadable, or whose
// decoding would hold more than the working memory bound, is refused before the reader sees it:
// the reader's allocation limit covers the picture it makes, not the coefficients that the
// decoder holds for a picture in several scans, and decoding at a smaller size does not shrink
// those. So is a JPEG of more scans than the bound, each of which the decoder goes through the
// whole picture for. The reader takes the bytes through a BudgetDevice: it cannot be stopped, so
// it is given no more of the file once the budget has ended, and what it made of the part it had
// is not kept.
QImage decodeWithReader(const QByteArray& bytes, const QByteArray& format, const QSize& drawn, DecodeBudget& budget)
{
    if (format == "jpeg") {
        const JpegHeader header = JpegHeader::read(bytes);
        if (!header.isValid() || header.coefficientBytes() > KitImage::serverPictureWorkingMaxBytes
            || header.scanCount() > KitImage::serverPictureMaxScans)
            return QImage();
    }
    // Qt's GIF and JPEG readers take what a read gives; its bitmap and icon readers want each read
    // whole, and do a few operations a byte.
    const bool smallPieces = format == "gif" || format == "jpeg";
    BudgetDevice device(bytes, budget, smallPieces ? BudgetDevice::smallPieceBytes : bytes.size());
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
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
    QImage image = reader.read();
    return device.wasCutOff() ? QImage() : image;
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

QImage KitImage::decodeServerPicture(const QByteArray& bytes, const QSize& drawn, const std::function<bool()>& stopped)
{
    DecodeBudget budget(stopped);
    return decodeServerPicture(bytes, drawn, budget);
}

QImage KitImage::decodeServerPicture(const QByteArray& bytes, const QSize& drawn, DecodeBudget& budget)
{
    const QByteArray format = serverPictureFormat(bytes);
    if (format.isEmpty())
        return QImage();
    const QByteArray png = format == "png" ? bytes : format == "ico" ? pngInIcon(bytes) : QByteArray();
    if (!png.isEmpty())
        return ScaledPngDecoder::decode(
            png, [&drawn](const QSize& source) { return serverDecodedSize(source, drawn); },
            [&budget] { return budget.ended(); });
    return decodeWithReader(bytes, format, drawn, budget);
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
