#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <zlib.h>

// Undoes an answer body's content coding (none, gzip or deflate) piece by piece as the body
// arrives. What a piece decodes to is appended only up to a limit, so a small compressed body that
// expands without end costs no more than the limit and the time to reach it. libcurl decodes too,
// but takes a compressed stream that stops before its end for a whole one: this decoder tells.
class BodyDecoder {
public:
    // The codings the request offers (Accept-Encoding): the ones this decoder knows.
    static constexpr const char* accepted = "gzip, deflate";

    // From the answer's Content-Encoding header (all its lines, joined by commas).
    explicit BodyDecoder(const QByteArray& contentEncoding);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // False for a coding other than one of the accepted ones, or more than one coding.
    [[nodiscard]] bool known() const { return coding != Unknown; }
    // Appends what the piece decodes to onto out, stopping as soon as out holds more than limit
    // bytes (the caller then ends the exchange). False when the piece is not of the coding.
    [[nodiscard]] bool decode(const char* data, qsizetype size, QByteArray& out, qint64 limit);
    // Whether what came so far is a whole body: a compressed stream that reached its end.
    [[nodiscard]] bool complete() const;

private:
    enum Coding { Identity, Gzip, Deflate, Unknown };
    bool startDeflate();
    bool inflateInto(const char* data, qsizetype size, QByteArray& out, qint64 limit);

    Coding coding = Identity;
    z_stream stream {};
    bool started = false;
    bool atEnd = false; // the compressed stream (a gzip member) ended with the last piece
    bool ended = false; // deflate: the stream is complete; what follows it is ignored
    bool empty = true; // no byte of the body came yet
    QByteArray heldBack; // deflate: the first byte, until the second tells zlib's format from raw
};
