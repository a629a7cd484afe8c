#pragma once

#include <QByteArray>
#include <QSize>

// PNG and icon files put together byte by byte, for pictures no writer makes: compressed streams
// that go on past their rows or hold padding, icons whose directory says another size, texts that
// inflate far beyond their chunks, and large pictures made without holding them whole.
class PngBytes {
public:
    // A chunk: length, type, data and CRC.
    static QByteArray chunk(const char* type, const QByteArray& data);
    // input as raw deflate ended by a full flush: byte-aligned and referring to nothing before it,
    // so that it may follow zlib's header (78 01) or another such piece in a stream, and more may
    // follow it.
    static QByteArray deflated(const QByteArray& input);
    // An 8-bit RGB PNG of that size whose one IDAT chunk is stream (the rows, each with its filter
    // byte), with its end chunk when ended.
    static QByteArray rgb(const QSize& size, const QByteArray& stream, bool ended);
    // A black RGB PNG of that size, compressed a row at a time (the rows are never held together).
    static QByteArray black(const QSize& size);
    // A 16-bit RGBA PNG of that size, every row the same pattern under the Paeth filter: a few bytes
    // a row in the file, eight bytes a pixel to inflate and unfilter. Each row is compressed once
    // and repeated, so even 8192 x 8192 is made in a moment.
    static QByteArray paethRgba16(const QSize& size);
    // An icon (ICO) whose one directory entry says side x side (0 for 256) and holds image.
    static QByteArray icon(const QByteArray& image, int side);
    // png (whose header chunk is its first) with count compressed text chunks of the type (zTXt
    // or iTXt) after its header, each a few kilobytes in the file inflating to textBytes of text.
    static QByteArray withTextChunks(const QByteArray& png, const char* type, int count, int textBytes);
};
