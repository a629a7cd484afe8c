#include "JpegBytes.h"

#include <QList>

QByteArray JpegBytes::withScans(const QByteArray& jpeg, int scans)
{
    const auto byte = [&jpeg](qsizetype at) { return uchar(jpeg[at]); };
    // Where each scan's marker is, and the end of the last scan's coded data: the next marker that
    // is neither a stuffed zero nor a restart marker.
    QList<qsizetype> starts;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF && byte(at + 1) != 0xD9) {
        const bool scan = byte(at + 1) == 0xDA;
        if (scan)
            starts.append(at);
        at += 2 + ((byte(at + 2) << 8) | byte(at + 3));
        while (scan && at + 1 < jpeg.size()
            && !(byte(at) == 0xFF && byte(at + 1) != 0 && (byte(at + 1) < 0xD0 || byte(at + 1) > 0xD7)))
            ++at;
    }
    if (starts.isEmpty() || starts.size() > scans)
        return QByteArray();
    const QByteArray last = jpeg.mid(starts.last(), at - starts.last());
    QByteArray bytes = jpeg.left(at);
    bytes.reserve(jpeg.size() + last.size() * (scans - starts.size()));
    for (qsizetype i = starts.size(); i < scans; ++i)
        bytes += last;
    return bytes + jpeg.mid(at);
}
