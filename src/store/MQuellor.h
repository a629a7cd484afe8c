#pragma once

#include <QString>
#include <QVariantMap>

class Pasteboard;

// The device identifier: 40 lower-case hexadecimal characters, sent to both servers as "imei".
// Kept in the user defaults ("VLTQuellor") and copied into one of 100 named pasteboards
// ("org.VLTQuellor.slot.0" to "...99"), so it survives a wiped data root. Forty "0" characters mean
// that the user opted out. The first call of a run works it out; later calls answer the same.
class MQuellor {
public:
    [[nodiscard]] static QString getQuellor();
    [[nodiscard]] static QString valueWithError();
    // A fresh identifier: MD5 hex of a new unique text, then 8 hex digits of a random number.
    [[nodiscard]] static QString _getQuellor();
    // The identity record in a pasteboard; empty when missing, damaged or not a record.
    [[nodiscard]] static QVariantMap _getDictFromPasteboard(const Pasteboard& pasteboard);
    static void _setDict(const QVariantMap& dict, Pasteboard& pasteboard);

    // The archive form of a record (our keyed archive) and back; an empty map when unreadable.
    [[nodiscard]] static QByteArray archive(const QVariantMap& dict);
    [[nodiscard]] static QVariantMap unarchive(const QByteArray& data);

    // Forgets the run cache (a test plays a new run).
    static void resetRunCache();

    static constexpr int slotCount = 100;
    static inline const QString slotPrefix = QStringLiteral("org.VLTQuellor.slot.");
    static inline const QString itemType = QStringLiteral("org.VLTQuellor");
};
