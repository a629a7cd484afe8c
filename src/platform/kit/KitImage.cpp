#include "platform/kit/KitImage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <qdrawutil.h>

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
