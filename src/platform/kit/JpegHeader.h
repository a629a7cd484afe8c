#pragma once

#include <QByteArray>
#include <QSize>

// What a JPEG file's markers say, read without decoding anything (the scans' coded data is passed
// over): the frame (size, components and their sampling, progressive or sequential), how many
// components the first scan carries and how many scans the file holds, up to its end-of-image
// marker. The decoder goes through the whole picture once a scan, so its work grows with the
// scans as well as with the size. From the frame follows the decoder's working memory
// before a byte of the picture is decoded: a picture in several scans (progressive, or sequential
// with a scan per component) is held as the whole picture's DCT coefficients, two bytes a sample
// of every component at its sampled size, whatever size it is decoded at; a picture in one scan is
// decoded a row of blocks at a time.
class JpegHeader {
public:
    // Whether the bytes begin as a JPEG file does (its start-of-image marker).
    [[nodiscard]] static bool isJpeg(const QByteArray& bytes);
    // The header of the JPEG file in bytes; not valid when the bytes are no JPEG, end or break off
    // before the first scan, or describe a frame the decoder does not take (lossless, hierarchical,
    // an empty size, more than four components, sampling outside 1 to 4, a second frame, a scan
    // of components the frame has not).
    [[nodiscard]] static JpegHeader read(const QByteArray& bytes);

    [[nodiscard]] bool isValid() const { return valid; }
    // The size the frame declares.
    [[nodiscard]] QSize size() const { return QSize(width, height); }
    [[nodiscard]] bool isProgressive() const { return progressive; }
    [[nodiscard]] int componentCount() const { return components; }
    // Whether the picture comes in several scans: progressive, or a first scan that carries fewer
    // components than the frame.
    [[nodiscard]] bool isMultiScan() const { return progressive || firstScanComponents < components; }
    // The bytes the decoder holds for the whole picture's coefficients: 0 for a picture in one scan.
    [[nodiscard]] qint64 coefficientBytes() const;
    // The scans in the file, each a start-of-scan marker before its end-of-image marker or its end.
    [[nodiscard]] int scanCount() const { return scans; }

private:
    static constexpr int maxComponents = 4;

    bool valid = false;
    bool progressive = false;
    int width = 0;
    int height = 0;
    int components = 0;
    int firstScanComponents = 0;
    int scans = 0;
    int horizontalSampling[maxComponents] = {};
    int verticalSampling[maxComponents] = {};
};
