/*
 * Builds PNG and ICO bytes by hand with zlib. chunk frames data with a big-endian length and a
 * CRC-32. deflated and black produce compressed streams, and rgb and paethRgba16 wrap a stream in
 * a signature, an IHDR and one IDAT. withTextChunks splices repeated compressed text chunks into
 * an existing file right after its header chunk. icon puts a one-entry icon directory in front of
 * any image.
 */
#include "PngBytes.h"

#include <QtEndian>

#include <zlib.h>

QByteArray PngBytes::chunk(const char* type, const QByteArray& data)
{
    QByteArray bytes(4, 0);
    qToBigEndian<quint32>(quint32(data.size()), bytes.data());
    bytes += QByteArray(type, 4) + data;
    QByteArray crc(4, 0);
    // The CRC covers the type and the data but not the length, hence the start 4 bytes in.
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 4), uInt(bytes.size() - 4))), crc.data());
    return bytes + crc;
}

QByteArray PngBytes::deflated(const QByteArray& input)
{
    z_stream stream {};
    // Window bits of -15 give raw deflate with no zlib header or checksum; level 9 and memory
    // level 9.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(input.size()))) + 64, 0);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // Z_FULL_FLUSH ends on a byte boundary and drops the history, so a following piece cannot
    // refer back into this one; no final block is written.
    deflate(&stream, Z_FULL_FLUSH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray PngBytes::rgb(const QSize& size, const QByteArray& stream, bool ended)
{
    QByteArray header(13, 0);
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    // Bit depth 8 and colour type 2 (truecolour, three samples a pixel); compression, filter and
    // interlace stay 0.
    header[8] = 8;
    header[9] = 2;
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", stream);
    return ended ? png + chunk("IEND", QByteArray()) : png;
}

QByteArray PngBytes::black(const QSize& size)
{
    // Filter byte 0 (none), then three zero bytes a pixel: a 100-pixel row is 301 bytes.
    const QByteArray row(1 + 3 * size.width(), 0);
    // The output is sized for the whole image, though the input goes in one row at a time;
    // Z_FINISH on the last row closes the stream.
    QByteArray stream(qsizetype(compressBound(uLong(row.size()) * uLong(size.height()))), 0);
    z_stream deflater {};
    deflateInit(&deflater, 1);
    deflater.next_out = reinterpret_cast<Bytef*>(stream.data());
    deflater.avail_out = uInt(stream.size());
    for (int y = 0; y < size.height(); ++y) {
        deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        deflater.avail_in = uInt(row.size());
        deflate(&deflater, y + 1 == size.height() ? Z_FINISH : Z_NO_FLUSH);
    }
    stream.truncate(qsizetype(deflater.total_out));
    deflateEnd(&deflater);
    return rgb(size, stream, true);
}

QByteArray PngBytes::paethRgba16(const QSize& size)
{
    // After the filter byte come eight bytes a pixel (four 16-bit samples); filter type 4 is
    // Paeth.
    QByteArray row(1 + 8 * qsizetype(size.width()), 0);
    row[0] = 4;
    // Fills the samples with (i * 7) mod 13, values 0 to 12: for i = 2 that is 14 mod 13 = 1.
    for (qsizetype i = 1; i < row.size(); ++i)
        row[i] = char((i * 7) % 13);
    const QByteArray piece = deflated(row);
    QByteArray stream("\x78\x01", 2);
    stream.reserve(2 + piece.size() * size.height() + 2);
    // Every row is the same independent piece ending on a full flush, so joining them gives one
    // stream of all the rows.
    for (int y = 0; y < size.height(); ++y)
        stream += piece;
    stream += QByteArray("\x03\x00", 2);
    QByteArray header(13, 0);
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    // Bit depth 16 and colour type 6 (RGBA).
    header[8] = 16;
    header[9] = 6;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", stream)
        + chunk("IEND", QByteArray());
}

QByteArray PngBytes::icon(const QByteArray& image, int side)
{
    QByteArray bytes(6 + 16, 0);
    auto* data = reinterpret_cast<uchar*>(bytes.data());
    // Reserved word 0, then type 1 (icon) and an image count of 1; the 16-byte entry starts at
    // offset 6.
    qToLittleEndian<quint16>(1, data + 2);
    qToLittleEndian<quint16>(1, data + 4);
    // Width and height take one byte each, which is why 256 is written as 0.
    data[6] = uchar(side);
    data[7] = uchar(side);
    // Colour planes 1 and 32 bits a pixel, then the image size and the image's offset of 22, right
    // after the header and the entry.
    qToLittleEndian<quint16>(1, data + 6 + 4);
    qToLittleEndian<quint16>(32, data + 6 + 6);
    qToLittleEndian<quint32>(quint32(image.size()), data + 6 + 8);
    qToLittleEndian<quint32>(6 + 16, data + 6 + 12);
    return bytes + image;
}

QByteArray PngBytes::withTextChunks(const QByteArray& png, const char* type, int count, int textBytes)
{
    // A run of one letter compresses to a small fraction of its length at level 9, so each chunk
    // stays small in the file while inflating to textBytes.
    const QByteArray text(textBytes, 'a');
    QByteArray compressed(qsizetype(compressBound(uLong(text.size()))), 0);
    uLongf compressedSize = uLongf(compressed.size());
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
        reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size()), 9);
    compressed.truncate(qsizetype(compressedSize));
    // Keyword, its end, then for zTXt the compression method; for iTXt the compressed flag, the
    // method and an empty language tag and translated keyword, each ended.
    const QByteArray head
        = QByteArray(type) == "iTXt" ? QByteArray("Comment\0\1\0\0\0", 12) : QByteArray("Comment\0\0", 9);
    const QByteArray one = chunk(type, head + compressed);
    // The 8-byte signature, then the IHDR chunk's length, type and CRC (12 bytes) and its 13 data
    // bytes: offset 33.
    constexpr qsizetype afterHeader = 8 + 12 + 13;
    QByteArray chunks;
    chunks.reserve(one.size() * count);
    for (int i = 0; i < count; ++i)
        chunks += one;
    return png.left(afterHeader) + chunks + png.mid(afterHeader);
}
