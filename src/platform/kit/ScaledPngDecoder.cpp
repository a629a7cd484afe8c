#include "platform/kit/ScaledPngDecoder.h"

#include "platform/kit/RowShrinker.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <png.h>

namespace {
struct PngSource {
    const uchar* data;
    size_t size;
    size_t at;
    // What the picture may read: the whole file until its header is read, then no more than its
    // rows can take (see readScaled).
    size_t limit;
    // The picture's rows, once its header is read; 0 before.
    png_uint_32 rows;
    // Set when libpng asked for more of the file after the picture's last row was decoded.
    bool pastLastRow;
};

// Whether every row of the picture has been decoded: libpng counts a picture's rows (an interlaced
// picture's rows pass by pass) and, after the last one, moves to the row past the end (to the pass
// past the seventh when interlaced).
bool lastRowDecoded(png_structp png, const PngSource& source)
{
    return source.rows > 0
        && (png_get_current_row_number(png) >= source.rows || png_get_current_pass_number(png) >= 7);
}

void readPngBytes(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // After the last row, libpng would inflate the rest of the compressed stream to see it end:
    // a few megabytes of it can inflate to gigabytes. The picture is whole by then; its rest is
    // never read.
    if (lastRowDecoded(png, *source)) {
        source->pastLastRow = true;
        png_error(png, "past the last row");
    }
    if (length > source->size - source->at || length > source->limit - source->at)
        png_error(png, "truncated or longer than its rows");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

// libpng's errors end the decoding through its jump, without a word on standard error.
void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) { }

struct PngReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Reads the picture's next row into row; false when libpng ended the decoding with an error. The
// last row's call ends with libpng's error once it asks for the stream past that row (see
// readPngBytes), after the row is filled: that row counts as read. libpng's jump lands here, so
// no libpng call may follow a false answer.
bool readRow(png_structp png, const PngSource& source, uchar* row)
{
    if (setjmp(png_jmpbuf(png)))
        return source.pastLastRow;
    png_read_row(png, row, nullptr);
    return true;
}

// The header and the rows. libpng's errors in its header calls jump to the caller's landing; the
// rows have their own (readRow). Returns with the shrinker unfinished when the picture is refused,
// damaged or the decoding is stopped.
void readScaled(png_structp png, png_infop info, PngSource& source, const ScaledPngDecoder::SizeFor& sizeFor,
    const ScaledPngDecoder::Stopped& stopped, RowShrinker& shrinker, std::vector<uchar>& row, std::vector<uchar>& grid)
{
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX)
        return;
    const QSize size = sizeFor(QSize(int(width), int(height)));
    if (size.isEmpty() || png_uint_32(size.width()) > width || png_uint_32(size.height()) > height)
        return;
    // The work a picture costs is bounded by its rows: the compressed rows are never much longer
    // than the rows themselves (deflate stores what it cannot shrink), so the rest of the file may
    // hold no more than twice the rows' bytes, with room for the chunks' headers.
    const size_t rawBytes = (size_t(png_get_rowbytes(png, info)) + 1) * height;
    source.limit = std::min(source.size, source.at + 2 * rawBytes + 16 * size_t(height) + 64 * 1024);
    source.rows = height;
    const int colorType = png_get_color_type(png, info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    // Every pixel as four 8-bit bytes in the order of Qt's 32-bit formats (0xAARRGGBB in native
    // order), 0xFF alpha for an opaque picture.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#else
    png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
#endif
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return;
    row.resize(size_t(width) * 4);
    const auto nextRow = [&] { return !(stopped && stopped()) && readRow(png, source, row.data()); };

    if (!interlaced) {
        shrinker.start(int(width), int(height), size, alpha);
        for (png_uint_32 y = 0; y < height; ++y) {
            if (!nextRow())
                return;
            shrinker.addRow(row.data());
        }
        return;
    }
    // An interlaced picture comes in seven passes, each a sub-picture of its own. The first pass
    // alone holds every eighth pixel both ways, the first three every fourth, the first five every
    // second: only the passes for the coarsest grid that is still at least the decoded size are
    // read, and that grid is shrunk as above.
    int step = 8;
    while (step > 1
        && ((width + png_uint_32(step) - 1) / png_uint_32(step) < png_uint_32(size.width())
            || (height + png_uint_32(step) - 1) / png_uint_32(step) < png_uint_32(size.height())))
        step /= 2;
    const png_uint_32 gridWidth = (width + png_uint_32(step) - 1) / png_uint_32(step);
    const png_uint_32 gridHeight = (height + png_uint_32(step) - 1) / png_uint_32(step);
    grid.assign(size_t(gridWidth) * gridHeight * 4, 0);
    const int lastPass = step == 8 ? 0 : step == 4 ? 2 : step == 2 ? 4 : 6;
    for (int pass = 0; pass <= lastPass; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(width, pass);
        const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
        if (columns == 0 || rows == 0)
            continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            if (!nextRow())
                return;
            const png_uint_32 y = PNG_ROW_FROM_PASS_ROW(r, pass);
            if (y % png_uint_32(step) != 0)
                continue;
            for (png_uint_32 c = 0; c < columns; ++c) {
                const png_uint_32 x = PNG_COL_FROM_PASS_COL(c, pass);
                if (x % png_uint_32(step) == 0)
                    std::memcpy(&grid[(size_t(y / png_uint_32(step)) * gridWidth + x / png_uint_32(step)) * 4],
                        &row[size_t(c) * 4], 4);
            }
        }
    }
    shrinker.start(int(gridWidth), int(gridHeight), size, alpha);
    for (png_uint_32 y = 0; y < gridHeight; ++y)
        shrinker.addRow(&grid[size_t(y) * gridWidth * 4]);
}
} // namespace

bool ScaledPngDecoder::isPng(const QByteArray& bytes)
{
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.constData()), 0, 8) == 0;
}

QImage ScaledPngDecoder::decode(const QByteArray& bytes, const SizeFor& sizeFor, const Stopped& stopped)
{
    RowShrinker shrinker;
    std::vector<uchar> row;
    std::vector<uchar> grid;
    PngSource source { reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()), 0,
        size_t(bytes.size()), 0, false };
    PngReadStruct read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!read.png)
        return QImage();
    read.info = png_create_info_struct(read.png);
    if (!read.info)
        return QImage();
    png_set_read_fn(read.png, &source, readPngBytes);
    // Only the chunks the pixels need are read: every ancillary chunk but transparency (text,
    // colour profile, gamma, unknown ones...) is passed over unread. libpng would otherwise
    // inflate each compressed text or profile, a few kilobytes in the file to up to 8 MB, and keep
    // every text it inflated (up to a thousand) until the end: a megabyte of such chunks cost
    // gigabytes before the first row. Passed over, a chunk costs its bytes in the file.
    png_set_keep_unknown_chunks(read.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (setjmp(png_jmpbuf(read.png)))
        return QImage();
    readScaled(read.png, read.info, source, sizeFor, stopped, shrinker, row, grid);
    return shrinker.result();
}
