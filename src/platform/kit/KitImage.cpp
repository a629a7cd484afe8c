#include "platform/kit/KitImage.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <qdrawutil.h>

KitImage::KitImage(const QPixmap& pixmap)
    : pixmap(pixmap)
{
}

namespace {
// Read with the decoder that the extension names: Qt's reader otherwise loads every image-format
// plugin to ask whether it wants the file, which costs the first screen a few milliseconds. A
// file whose contents do not match its extension is still read, by content.
QPixmap load(const QString& path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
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
