#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <zlib.h>

// Undoes an answer body's content coding (gzip or deflate; any other is passed through) piece by
// piece as the body arrives. What a piece decodes to is appended only up to a limit, so a small
// compressed body that expands without end costs no more than the limit and the time to reach it.
class HttpBodyDecoder {
public:
    // From the answer's Content-Encoding header.
    explicit HttpBodyDecoder(const QByteArray& contentEncoding);
    ~HttpBodyDecoder();
    HttpBodyDecoder(const HttpBodyDecoder&) = delete;
    HttpBodyDecoder& operator=(const HttpBodyDecoder&) = delete;

    // Appends what the piece decodes to onto out, stopping as soon as out holds more than limit
    // bytes (the caller then ends the exchange). False when the piece is not of the coding.
    [[nodiscard]] bool decode(const char* data, qsizetype size, QByteArray& out, qint64 limit);

private:
    enum Coding { Identity, Gzip, Deflate };
    bool startDeflate();
    bool inflateInto(const char* data, qsizetype size, QByteArray& out, qint64 limit);

    Coding coding = Identity;
    z_stream stream {};
    bool started = false;
    bool ended = false; // the compressed stream is complete; what follows it is ignored
    QByteArray heldBack; // deflate: the first byte, until the second tells zlib's format from raw
};
