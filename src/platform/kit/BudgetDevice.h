#pragma once

#include <QByteArray>
#include <QIODevice>

class DecodeBudget;

// A picture's bytes fed to a reader that cannot be stopped (Qt's image readers) a small piece at a
// time, the decoding's budget asked before each piece: once it has ended, the device reads as ended
// and the reader goes no further than the piece it holds. A piece is small because a reader's work
// per byte can be large (a GIF's LZW code expands to up to 4096 pixels; a 20-byte JPEG scan makes
// the decoder go over the whole picture), and it is not a QBuffer, whose bytes a reader may take
// whole at once. Random access, read only; the bytes and the budget must outlive it.
class BudgetDevice : public QIODevice {
    Q_OBJECT
public:
    static constexpr qint64 pieceBytes = 64;

    BudgetDevice(const QByteArray& bytes, DecodeBudget& budget);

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
    bool ended = false;
};
