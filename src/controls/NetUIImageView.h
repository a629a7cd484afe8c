#pragma once

#include <QImage>
#include <QLabel>
#include <QRect>
#include <QString>

// An image view that loads its image from a web address (http or https), once: the bytes are
// fetched, decoded off the main thread at the size the view draws them and shown. A failed fetch
// or an answer that is no image leaves the view as it was; there is no second try.
class NetUIImageView : public QLabel {
    Q_OBJECT
public:
    explicit NetUIImageView(const QRect& frame = QRect(), QWidget* parent = nullptr);

    // Does nothing when a load was already started, whatever became of it.
    void setImageUrl(const QString& url);

    // Bounds of the fetch: a picture larger than maxBytes, or a fetch still open after
    // deadlineMs, fails. Tests lower them.
    void setLimits(qint64 maxBytes, int deadlineMs)
    {
        this->maxBytes = maxBytes;
        this->deadlineMs = deadlineMs;
    }

    bool isLoadDone() const { return _isLoadDone; }
    QImage image() const { return shown; }

private:
    void decode(const QByteArray& bytes);

    bool _isLoadDone = false;
    QImage shown;
    qint64 maxBytes;
    int deadlineMs;
};
