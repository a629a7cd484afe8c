/*
 * Decodes an HTTP body piece by piece according to its Content-Encoding and appends the result to
 * the caller's buffer. Identity bodies are copied as they are, gzip and deflate bodies go through
 * zlib's inflate, and unknown codings make decode fail. For deflate, the stream starts only once
 * two bytes have arrived, so that startDeflate can tell zlib's format from raw data.
 */
#include "BodyDecoder.h"

#include <utility>

namespace {

// Adding 32 to the window bits makes zlib detect a gzip or zlib header itself; the negative bits
// below mean raw deflate with no header.
constexpr int gzipWindowBits = 15 + 32; // gzip, or zlib's format, told apart by zlib
constexpr int zlibWindowBits = 15;
constexpr int rawWindowBits = -15;
constexpr int outputPiece = 32 * 1024;

} // namespace

BodyDecoder::BodyDecoder(const QByteArray& contentEncoding)
{
    const QByteArray name = contentEncoding.trimmed().toLower();
    if (name.isEmpty() || name == "identity") {
        coding = Identity;
    } else if (name == "gzip" || name == "x-gzip") {
        coding = Gzip;
        started = inflateInit2(&stream, gzipWindowBits) == Z_OK;
    } else if (name == "deflate") {
        coding = Deflate;
    } else {
        coding = Unknown;
    }
}

BodyDecoder::~BodyDecoder()
{
    if (started)
        inflateEnd(&stream);
}

// "deflate" is meant to be zlib's format, yet some servers send raw deflate data: a valid zlib
// header in the first two bytes tells which.
bool BodyDecoder::startDeflate()
{
    const auto first = uchar(heldBack.at(0));
    const auto second = uchar(heldBack.at(1));
    // For example, with 0x78 0x9C: the low nibble of 0x78 is 8 (Z_DEFLATED), and 120 * 256 + 156 =
    // 30876 = 31 * 996, so zlib's format is chosen.
    const bool zlibHeader = (first & 0x0f) == Z_DEFLATED && (first * 256 + second) % 31 == 0;
    started = inflateInit2(&stream, zlibHeader ? zlibWindowBits : rawWindowBits) == Z_OK;
    return started;
}

bool BodyDecoder::decode(const char* data, qsizetype size, QByteArray& out, qint64 limit)
{
    if (size == 0)
        return true;
    empty = false;
    if (coding == Identity) {
        // At most limit + 1 - out.size() bytes are copied, so out can pass the limit by one byte,
        // which shows the caller it was exceeded. For example, with limit 100, 95 bytes held and
        // 20 arriving, 6 bytes are taken.
        out.append(data, qMax<qint64>(0, qMin<qint64>(size, limit + 1 - out.size())));
        return true;
    }
    if (coding == Unknown)
        return false;
    if (ended)
        return true;
    if (!started) {
        if (coding != Deflate)
            return false;
        heldBack.append(data, size);
        // A single first byte is kept until the second one arrives.
        if (heldBack.size() < 2)
            return true;
        if (!startDeflate())
            return false;
        const QByteArray input = std::exchange(heldBack, QByteArray());
        return inflateInto(input.constData(), input.size(), out, limit);
    }
    return inflateInto(data, size, out, limit);
}

bool BodyDecoder::inflateInto(const char* data, qsizetype size, QByteArray& out, qint64 limit)
{
    // gzip allows members one after another, however the pieces fall.
    if (atEnd && coding == Gzip && inflateReset(&stream) != Z_OK)
        return false;
    atEnd = false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    char piece[outputPiece];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof(piece);
        const int result = inflate(&stream, Z_NO_FLUSH);
        out.append(piece, qsizetype(sizeof(piece) - stream.avail_out));
        // Past the limit, decoding stops early, and the caller sees the overflow from out's size.
        if (out.size() > limit)
            return true;
        if (result == Z_STREAM_END) {
            atEnd = true;
            // Anything after a deflate stream is ignored.
            if (coding != Gzip) {
                ended = true;
                return true;
            }
            // atEnd stays set, so the next call resets the stream for a following gzip member.
            if (stream.avail_in == 0)
                return true;
            if (inflateReset(&stream) != Z_OK)
                return false;
            atEnd = false;
            continue;
        }
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            return true; // all taken in, nothing more to give yet
        if (result != Z_OK)
            return false;
        if (stream.avail_in == 0 && stream.avail_out != 0)
            return true;
    }
}

bool BodyDecoder::complete() const
{
    // An empty body counts as complete; a compressed one counts only once its stream end has been
    // reached.
    return coding == Identity || empty || atEnd;
}
