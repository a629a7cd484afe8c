/*
 * Keeps decoded images under a byte budget, evicting the least recently used first, with admission
 * guarded by ask history. A logical clock ticks on each find and insert, byUse orders keys by the
 * tick of their last use, and asks remembers each key's last two ask ticks. A newcomer may push
 * out only pictures not used since its own previous ask.
 */
#include "net/PictureCache.h"

#include <algorithm>

namespace {
// Pictures whose asks are remembered.
constexpr int remembered = 2048;
} // namespace

PictureCache::PictureCache(qsizetype maxBytes)
    : maxBytes(maxBytes)
{
    // asks is a QCache whose insertions cost 1 each, so it remembers the asks of at most 2048
    // keys.
    asks.setMaxCost(remembered);
}

qsizetype PictureCache::bytesOf(const QImage& image)
{
    return std::max<qsizetype>(1, image.sizeInBytes());
}

QImage PictureCache::find(const QString& key)
{
    ++clock;
    Asks* known = asks.object(key);
    if (known)
        *known = Asks { clock, known->last };
    else
        asks.insert(key, new Asks { clock, 0 });
    const auto found = kept.find(key);
    if (found == kept.end())
        return QImage();
    byUse.erase(found->used);
    found->used = clock;
    byUse.emplace(clock, key);
    return found->image;
}

QImage PictureCache::peek(const QString& key) const
{
    const auto found = kept.constFind(key);
    return found == kept.constEnd() ? QImage() : found->image;
}

bool PictureCache::insert(const QString& key, const QImage& image)
{
    const qsizetype bytes = bytesOf(image);
    // Null images, and images that would overflow the whole budget alone, are refused.
    if (image.isNull() || bytes > maxBytes)
        return false;
    ++clock;
    // An existing entry for the key is removed first, even if the insert is then refused.
    if (const auto old = kept.find(key); old != kept.end()) {
        heldBytes -= old->bytes;
        byUse.erase(old->used);
        kept.erase(old);
    }
    const Asks* known = asks.object(key);
    const quint64 askedBefore = known ? known->before : 0;
    // The pictures that would go, the least recently used first; none may have been used since
    // the newcomer's previous ask.
    qsizetype freed = 0;
    auto last = byUse.begin();
    // If the newcomer was asked at ticks 10 and 20 and a victim was last used at 15, the insert is
    // refused. A key with no earlier ask is always admitted.
    for (; heldBytes - freed + bytes > maxBytes; ++last) {
        if (askedBefore != 0 && last->first > askedBefore)
            return false;
        freed += kept.value(last->second).bytes;
    }
    // Victims are removed only after the whole check passes, so a refused insert evicts nothing.
    for (auto gone = byUse.begin(); gone != last; gone = byUse.erase(gone))
        kept.remove(gone->second);
    heldBytes += bytes - freed;
    kept.insert(key, Kept { image, bytes, clock });
    byUse.emplace(clock, key);
    return true;
}

void PictureCache::clear()
{
    kept.clear();
    byUse.clear();
    // Clearing also forgets ask history, so the next inserts are admitted without the previous-ask
    // check.
    asks.clear();
    heldBytes = 0;
}
