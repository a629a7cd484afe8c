#pragma once

#include <QImage>
#include <QSize>

#include <vector>

// Makes a picture at a smaller size from its rows, taken from the top one at a time, each four
// bytes a pixel in the order of Qt's 32-bit formats with straight alpha: each pixel of the result
// is the alpha-weighted average of the box of source pixels that falls on it. It holds one row of
// sums, never the source picture.
class RowShrinker {
public:
    // Starts a picture of sourceWidth x sourceHeight to be made at size (no larger than the source
    // either way; otherwise there is no result), with an alpha channel or opaque.
    void start(int sourceWidth, int sourceHeight, const QSize& size, bool alpha);
    // Takes the next source row (sourceWidth pixels); rows past the last are ignored.
    void addRow(const uchar* pixels);
    // The picture once every source row is in, else null.
    [[nodiscard]] QImage result() const;

private:
    [[nodiscard]] int outputRow(int sourceRow) const;
    void emitRow(int row);

    QImage image;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int rowsIn = 0;
    int rowsInSums = 0;
    // The result's column of each source column, and how many source columns fall on each.
    std::vector<int> columnOf;
    std::vector<int> columnCount;
    // Four sums a result column: the alpha-weighted colour bytes and the alpha.
    std::vector<quint64> sums;
};
