#pragma once

#include <QByteArray>
#include <QIODevice>

class DecodeBudget;

// A picture's bytes fed to a reader that cannot be stopped (Qt's image readers) a piece at a time,
// the decoding's budget asked before each piece: once it has ended, the device reads as ended and
// the reader goes no further than the piece it holds. A reader whose work per byte can be large
// and that takes whatever a read gives (GIF: an LZW code expands to up to 4096 pixels; JPEG: a
// 20-byte scan makes the decoder go over the whole picture) is given small pieces; one that wants
// each read whole is given what it asks for. It is not a QBuffer, whose bytes a reader may take
// whole at once. Random access, read only; the bytes and the budget must outlive it.
class BudgetDevice : public QIODevice {
    Q_OBJECT
public:
    static constexpr qint64 smallPieceBytes = 64;

    // pieceBytes: the most one read gives.
    BudgetDevice(const QByteArray& bytes, DecodeBudget& budget, qint64 pieceBytes);

    [[nodiscard]] qint64 size() const override { return bytes.size(); }
    [[nodiscard]] bool atEnd() const override;
    // Whether the reader asked for more after the budget had ended.
    [[nodiscard]] bool wasCutOff() const { return ended; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& bytes;
    DecodeBudget& budget;
    qint64 pieceBytes;
    bool ended = false;
};
