#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QString>

#include <map>

// Decoded pictures kept in memory up to a number of bytes of pixels, by key. Room is made by
// letting the least recently used pictures go, but never for a picture that was asked for before:
// such a one takes the place only of pictures unused since its own previous ask. So pictures that
// come round in turn (a carousel of more pages than the memory holds) keep those already decoded
// and have the others decoded each round, where a plain least-recently-used cache would let each go
// just before it comes round again and decode every one every round. A picture asked for the first
// time always gets a place.
class PictureCache {
public:
    explicit PictureCache(qsizetype maxBytes);

    // The picture kept for the key, or a null image; an ask for it either way.
    [[nodiscard]] QImage find(const QString& key);
    // The picture kept for the key without counting an ask.
    [[nodiscard]] QImage peek(const QString& key) const;
    // Keeps the picture for the key when it may take a place (see above); false when it is not kept.
    bool insert(const QString& key, const QImage& image);
    void clear();

private:
    struct Kept {
        QImage image;
        qsizetype bytes;
        quint64 used;
    };
    static qsizetype bytesOf(const QImage& image);

    qsizetype maxBytes;
    qsizetype heldBytes = 0;
    quint64 clock = 0;
    QHash<QString, Kept> kept;
    // The kept pictures by last use, the least recent first.
    std::map<quint64, QString> byUse;
    // When each of the pictures last asked for was asked, and when before that (0: never), for as
    // many pictures as a screen or two show; the others count as asked for the first time.
    struct Asks {
        quint64 last;
        quint64 before;
    };
    QCache<QString, Asks> asks;
};
