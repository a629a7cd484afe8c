#pragma once

#include <QByteArray>
#include <QSize>

// GIF files put together byte by byte, for pictures no writer makes.
class GifBytes {
public:
    // A one-frame GIF of that size (a two-colour table, 8-bit LZW codes) whose codes each name a
    // string one pixel longer than the last until the code table is full, so that the longest code
    // stands for nearly 4,000 pixels. With fileBytes 0 its stream ends with the frame's last pixel;
    // otherwise it goes on repeating the longest code until the file is about that long, each
    // code another 4,000 pixels past the frame's end.
    static QByteArray longestCodes(const QSize& size, qsizetype fileBytes = 0);
};
