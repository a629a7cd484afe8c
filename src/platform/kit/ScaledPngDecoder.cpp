#include "platform/kit/ScaledPngDecoder.h"

#include "platform/kit/RowShrinker.h"

#include <cstring>
#include <vector>

#include <png.h>

namespace {
struct PngSource {
    const uchar* data;
    size_t size;
    size_t at;
};

void readPngBytes(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at)
        png_error(png, "truncated");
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

// The part of the decoding that libpng may jump out of: it makes no object that needs its
// destructor run; what it fills lives in its caller.
void readScaled(png_structp png, png_infop info, const ScaledPngDecoder::SizeFor& sizeFor, RowShrinker& shrinker,
    std::vector<uchar>& row, std::vector<uchar>& grid)
{
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX)
        return;
    const QSize size = sizeFor(QSize(int(width), int(height)));
    if (size.isEmpty() || png_uint_32(size.width()) > width || png_uint_32(size.height()) > height)
        return;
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

    if (!interlaced) {
        shrinker.start(int(width), int(height), size, alpha);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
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
            png_read_row(png, row.data(), nullptr);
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

QImage ScaledPngDecoder::decode(const QByteArray& bytes, const SizeFor& sizeFor)
{
    RowShrinker shrinker;
    std::vector<uchar> row;
    std::vector<uchar> grid;
    PngSource source { reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()), 0 };
    PngReadStruct read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!read.png)
        return QImage();
    read.info = png_create_info_struct(read.png);
    if (!read.info)
        return QImage();
    png_set_read_fn(read.png, &source, readPngBytes);
    if (setjmp(png_jmpbuf(read.png)))
        return QImage();
    readScaled(read.png, read.info, sizeFor, shrinker, row, grid);
    return shrinker.result();
}
