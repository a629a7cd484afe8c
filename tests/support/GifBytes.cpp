#include "GifBytes.h"

#include <QtEndian>

#include <algorithm>

namespace {
// LZW codes packed least significant bit first, into sub-blocks of up to 255 bytes.
class CodeWriter {
public:
    void put(int code, int width)
    {
        bits |= quint64(code) << count;
        count += width;
        while (count >= 8) {
            bytes += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    QByteArray blocks()
    {
        if (count > 0)
            bytes += char(bits & 0xFF);
        QByteArray out;
        out.reserve(bytes.size() + bytes.size() / 255 + 2);
        for (qsizetype at = 0; at < bytes.size(); at += 255) {
            const qsizetype length = std::min<qsizetype>(255, bytes.size() - at);
            out += char(length);
            out += bytes.mid(at, length);
        }
        return out + char(0);
    }
    qsizetype size() const { return bytes.size(); }

private:
    QByteArray bytes;
    quint64 bits = 0;
    int count = 0;
};

void add16(QByteArray& bytes, int value)
{
    char little[2];
    qToLittleEndian<quint16>(quint16(value), little);
    bytes.append(little, 2);
}
} // namespace

QByteArray GifBytes::longestCodes(const QSize& size, qsizetype fileBytes)
{
    constexpr int clear = 256;
    constexpr int end = 257;
    QByteArray gif("GIF89a", 6);
    add16(gif, size.width());
    add16(gif, size.height());
    gif += QByteArray("\x80\x00\x00", 3); // a global table of two colours
    gif += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    gif += char(0x2C);
    add16(gif, 0);
    add16(gif, 0);
    add16(gif, size.width());
    add16(gif, size.height());
    gif += char(0);
    gif += char(8); // the codes' smallest width

    CodeWriter codes;
    int width = 9;
    int next = end + 1;
    // Every code after the first defines the table's next one, as the decoder reads it.
    const auto put = [&](int code) {
        codes.put(code, width);
        if (next < 4096 && ++next == (1 << width) && width < 12)
            ++width;
    };
    codes.put(clear, width);
    codes.put(0, width);
    // Each code is the one the table is about to define: the string before it and its first pixel.
    const qint64 pixels = qint64(size.width()) * size.height();
    qint64 written = 1;
    while (next < 4096 && written < pixels) {
        written += next - end + 1;
        put(next);
    }
    const int longest = next - 1;
    const qsizetype streamBytes = fileBytes - gif.size() - fileBytes / 255 - 4;
    while (fileBytes > 0 && codes.size() < streamBytes)
        put(longest);
    codes.put(end, width);
    return gif + codes.blocks() + char(0x3B);
}
