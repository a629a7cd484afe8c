#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class DecodeBudget;
class QPainter;

// A named image from the compiled-in resources (":/images/NAME", ".png" added when the name has no
// extension), optionally stretchable: with caps, the column at leftCapWidth and the row at
// topCapHeight are stretched and the four corners keep their size. A cap of 0 stretches that
// whole direction.
class KitImage {
public:
    KitImage() = default;
    explicit KitImage(const QPixmap& pixmap);

    // The image with that name, or a null image when there is none.
    static KitImage named(const QString& name);

    // Pictures from servers are read in the formats the screens show, PNG, JPEG, GIF, ICO and BMP,
    // told by the bytes they begin with; anything else is no picture. They are decoded no larger
    // than they are drawn: the picture's size is read from its header first, and it is decoded
    // straight to the size it is drawn at (drawn, in device pixels; empty when not known), never
    // enlarged, and never to more than serverPictureMaxPixels. A picture that declares more than
    // serverPictureSourceMaxPixels is not decoded at all. PNG goes through ScaledPngDecoder row by
    // row, so the full-size picture is never in memory; the others through Qt's reader for that
    // format with its scaled decoding (JPEG) or, where the format has none, only when the full
    // size is within serverPictureMaxPixels. An icon whose image is a PNG file is that PNG, judged
    // by the size the PNG declares. A JPEG is decoded only when its markers (JpegHeader) are
    // readable, say that the decoder's working memory stays within serverPictureWorkingMaxBytes
    // and count no more than serverPictureMaxScans scans. Null when the bytes are no picture or
    // pass a bound. Every decoding has a DecodeBudget, made on the calling thread with stopped:
    // libpng asks it before each row, Qt's readers each time they take a piece of the file
    // (BudgetDevice); a decoding whose budget has ended is null. Safe on any thread.
    static constexpr qint64 serverPictureMaxPixels = 2048 * 2048;
    static constexpr qint64 serverPictureSourceMaxPixels = 8192 * 8192;
    static constexpr qint64 serverPictureWorkingMaxBytes = 24 * 1024 * 1024;
    // libjpeg's own progressive pictures have 10 scans (6 in grey); each scan costs a pass over
    // the whole picture's coefficients.
    static constexpr int serverPictureMaxScans = 100;
    static QImage decodeServerPicture(
        const QByteArray& bytes, const QSize& drawn, const std::function<bool()>& stopped = {});
    // The same within the budget given; afterwards the budget tells whether it was spent.
    static QImage decodeServerPicture(const QByteArray& bytes, const QSize& drawn, DecodeBudget& budget);
    // The size a picture of source pixels is decoded at to be drawn at drawn (see above).
    static QSize serverPictureSize(const QSize& source, const QSize& drawn);
    [[nodiscard]] KitImage stretchableImage(int leftCapWidth, int topCapHeight) const;

    [[nodiscard]] bool isNull() const { return pixmap.isNull(); }
    [[nodiscard]] QSize size() const { return pixmap.size(); }
    [[nodiscard]] const QPixmap& toPixmap() const { return pixmap; }
    [[nodiscard]] int leftCapWidth() const { return leftCap; }
    [[nodiscard]] int topCapHeight() const { return topCap; }

    // Draws the image filling target, stretched by its caps.
    void draw(QPainter& painter, const QRectF& target) const;

private:
    QPixmap pixmap;
    int leftCap = 0;
    int topCap = 0;
};
