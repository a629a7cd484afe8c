#include "platform/kit/JpegHeader.h"

#include <algorithm>
#include <cstring>

namespace {
// Frame markers by coding: sequential (baseline, extended, arithmetic) and progressive (Huffman,
// arithmetic). Lossless and hierarchical frames are not decoded.
constexpr uchar sequentialFrames[] = { 0xC0, 0xC1, 0xC9 };
constexpr uchar progressiveFrames[] = { 0xC2, 0xCA };
constexpr uchar otherFrames[] = { 0xC3, 0xC5, 0xC6, 0xC7, 0xCB, 0xCD, 0xCE, 0xCF };
constexpr uchar startOfImage = 0xD8;
constexpr uchar endOfImage = 0xD9;
constexpr uchar startOfScan = 0xDA;
// Bytes of one 8 x 8 block of coefficients as the decoder keeps it (64 16-bit values).
constexpr qint64 blockBytes = 64 * 2;

template <size_t N>
bool among(uchar marker, const uchar (&markers)[N])
{
    return std::find(markers, markers + N, marker) != markers + N;
}

qint64 roundUp(qint64 value, qint64 multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

qint64 divideUp(qint64 value, qint64 divisor)
{
    return (value + divisor - 1) / divisor;
}
} // namespace

bool JpegHeader::isJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == startOfImage;
}

JpegHeader JpegHeader::read(const QByteArray& bytes)
{
    JpegHeader header;
    if (!isJpeg(bytes))
        return header;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    bool frameSeen = false;
    qsizetype at = 2;
    while (at < size) {
        // A marker is 0xFF and a code, after any number of 0xFF fill bytes; the decoder skips
        // stray bytes between segments, and so does this. A scan's coded data is passed over the
        // same way: in it, 0xFF comes only before a stuffed zero or a restart marker, and any other
        // code is the marker that ends the scan, for the decoder too.
        if (data[at] != 0xFF) {
            const auto* next = static_cast<const uchar*>(std::memchr(data + at, 0xFF, size_t(size - at)));
            at = next ? next - data : size;
            continue;
        }
        while (at < size && data[at] == 0xFF)
            ++at;
        // A file that breaks off is what it holds up to there: a picture once a scan has begun.
        if (at >= size)
            break;
        const uchar marker = data[at++];
        // No segment follows a stuffed zero, a restart marker or TEM.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // The decoder reads no further than the end of image (before any scan: no picture). A
        // second start of image: no picture.
        if (marker == endOfImage)
            break;
        if (marker == startOfImage)
            return JpegHeader();
        if (at + 2 > size)
            break;
        const int length = (data[at] << 8) | data[at + 1];
        if (length < 2)
            return JpegHeader();
        if (at + length > size)
            break;
        const uchar* segment = data + at + 2;
        const int segmentLength = length - 2;
        at += length;

        if (among(marker, otherFrames))
            return JpegHeader();
        if (among(marker, sequentialFrames) || among(marker, progressiveFrames)) {
            if (frameSeen || segmentLength < 6)
                return JpegHeader();
            frameSeen = true;
            header.progressive = among(marker, progressiveFrames);
            header.height = (segment[1] << 8) | segment[2];
            header.width = (segment[3] << 8) | segment[4];
            header.components = segment[5];
            if (header.width == 0 || header.height == 0 || header.components < 1
                || header.components > maxComponents || segmentLength < 6 + 3 * header.components)
                return JpegHeader();
            for (int c = 0; c < header.components; ++c) {
                const uchar sampling = segment[6 + 3 * c + 1];
                header.horizontalSampling[c] = sampling >> 4;
                header.verticalSampling[c] = sampling & 0x0F;
                if (header.horizontalSampling[c] < 1 || header.horizontalSampling[c] > 4
                    || header.verticalSampling[c] < 1 || header.verticalSampling[c] > 4)
                    return JpegHeader();
            }
            continue;
        }
        if (marker == startOfScan) {
            if (!frameSeen || segmentLength < 1 || segment[0] < 1 || segment[0] > header.components)
                return JpegHeader();
            if (header.scans == 0)
                header.firstScanComponents = segment[0];
            ++header.scans;
        }
    }
    if (header.scans == 0)
        return JpegHeader();
    header.valid = true;
    return header;
}

qint64 JpegHeader::coefficientBytes() const
{
    if (!valid || !isMultiScan())
        return 0;
    const int maxHorizontal = *std::max_element(horizontalSampling, horizontalSampling + components);
    const int maxVertical = *std::max_element(verticalSampling, verticalSampling + components);
    // As the decoder sizes each component's coefficient array: its blocks across and down at its
    // sampling, rounded up to whole units of its sampling factors.
    qint64 bytes = 0;
    for (int c = 0; c < components; ++c) {
        const qint64 blocksAcross = divideUp(qint64(width) * horizontalSampling[c], qint64(maxHorizontal) * 8);
        const qint64 blocksDown = divideUp(qint64(height) * verticalSampling[c], qint64(maxVertical) * 8);
        bytes += roundUp(blocksAcross, horizontalSampling[c]) * roundUp(blocksDown, verticalSampling[c]) * blockBytes;
    }
    return bytes;
}
