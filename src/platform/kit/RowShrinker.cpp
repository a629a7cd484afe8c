/*
 * Box-filters a picture row by row. start() maps each source column to a result column and clears
 * the sums, and addRow() adds each row's alpha-weighted bytes into them. emitRow() writes a result
 * row whenever the next source row falls on a different result row, then clears the sums.
 */
#include "platform/kit/RowShrinker.h"

#include <algorithm>

namespace {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int alphaByte = 3;
#else
constexpr int alphaByte = 0;
#endif
} // namespace

void RowShrinker::start(int sourceWidth, int sourceHeight, const QSize& size, bool alpha)
{
    image = QImage();
    this->sourceHeight = 0;
    rowsIn = 0;
    // A result that is empty or larger than the source leaves the image null, so result() stays
    // null.
    if (size.isEmpty() || sourceWidth < size.width() || sourceHeight < size.height())
        return;
    image = QImage(size, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return;
    this->sourceWidth = sourceWidth;
    this->sourceHeight = sourceHeight;
    columnOf.resize(size_t(sourceWidth));
    columnCount.assign(size_t(size.width()), 0);
    for (int x = 0; x < sourceWidth; ++x) {
        // Example: 10 source columns onto 4 give 0,0,0,1,1,2,2,2,3,3, so each result column
        // averages three or two source columns.
        columnOf[size_t(x)] = int(qint64(x) * size.width() / sourceWidth);
        ++columnCount[size_t(columnOf[size_t(x)])];
    }
    sums.assign(size_t(size.width()) * 4, 0);
    rowsIn = 0;
    rowsInSums = 0;
}

void RowShrinker::addRow(const uchar* pixels)
{
    if (rowsIn >= sourceHeight)
        return;
    for (int x = 0; x < sourceWidth; ++x) {
        const uchar* pixel = pixels + size_t(x) * 4;
        quint64* sum = &sums[size_t(columnOf[size_t(x)]) * 4];
        const quint64 a = pixel[alphaByte];
        for (int c = 0; c < 4; ++c)
            sum[c] += c == alphaByte ? a : pixel[c] * a;
    }
    const int row = outputRow(rowsIn);
    ++rowsIn;
    ++rowsInSums;
    if (rowsIn == sourceHeight || outputRow(rowsIn) != row)
        emitRow(row);
}

QImage RowShrinker::result() const
{
    return sourceHeight > 0 && rowsIn == sourceHeight ? image : QImage();
}

int RowShrinker::outputRow(int sourceRow) const
{
    return int(qint64(sourceRow) * image.height() / sourceHeight);
}

void RowShrinker::emitRow(int row)
{
    uchar* out = image.scanLine(row);
    for (int x = 0; x < image.width(); ++x) {
        const quint64 n = quint64(columnCount[size_t(x)]) * quint64(rowsInSums);
        quint64* sum = &sums[size_t(x) * 4];
        const quint64 a = (sum[alphaByte] + n / 2) / n;
        for (int c = 0; c < 4; ++c) {
            // n is the box's pixel count. Colour sums are divided by 255n, with rounding, to undo
            // the alpha weight, then capped at the alpha so the pixel stays premultiplied.
            const quint64 value = c == alphaByte ? a : std::min(a, (sum[c] + 255 * n / 2) / (255 * n));
            out[size_t(x) * 4 + size_t(c)] = uchar(value);
            sum[c] = 0;
        }
    }
    rowsInSums = 0;
}
