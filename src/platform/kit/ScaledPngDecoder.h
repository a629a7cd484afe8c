#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

// Decodes a PNG file straight to a smaller size through libpng, row by row: each row is folded
// into a RowShrinker as it comes, so the full-size picture is never in memory. An interlaced
// picture is read pass by pass, and only the passes of the coarsest grid (every 8th, 4th or 2nd
// pixel, or all) that still covers the decoded size are read. Reading ends with the last row
// needed: the compressed stream past it is never inflated. A file holding more compressed data
// than its rows can take (twice their size, with room for headers) is refused once it passes
// that. Of the chunks before the rows only the header, the palette and the transparency are read;
// every other (text, colour profile...) is passed over unread, so costs no more than its bytes.
// libpng's errors end the decoding without a word on standard error. Safe on any thread.
class ScaledPngDecoder {
public:
    // The size to decode a picture of the source size at (no larger either way); an empty size
    // refuses the picture before any of its rows is read.
    using SizeFor = std::function<QSize(const QSize& source)>;
    // Asked before each row: true ends the decoding with a null picture.
    using Stopped = std::function<bool()>;

    // Whether the bytes begin with PNG's signature.
    [[nodiscard]] static bool isPng(const QByteArray& bytes);
    // The picture at the size sizeFor gives, or null when the bytes are no PNG, are damaged, the
    // picture is refused or stopped says so.
    [[nodiscard]] static QImage decode(const QByteArray& bytes, const SizeFor& sizeFor, const Stopped& stopped = {});
};
