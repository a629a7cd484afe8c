/*
 * Works out the device identifier once per process. valueWithError reads the app instance id and
 * the local record from the user defaults, then walks every numbered pasteboard slot, counting the
 * identifiers found there and noting the first slot without one and the slot whose record carries
 * this app's id. The local identifier wins; failing it, the most frequent slot identifier; failing
 * that, a fresh one. The record is then copied into a free slot when it has none of its own, and
 * saved to the defaults when it was made or given a slot.
 */
#include "store/MQuellor.h"

#include "platform/kit/Pasteboard.h"
#include "platform/kit/UserDefaults.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <optional>

namespace {

const QString kIdentifier = QStringLiteral("VLTQuellor");
const QString kGuuid = QStringLiteral("Quellor_guuid");
const QString kCreated = QStringLiteral("Quellor_createdTS");
const QString kSlot = QStringLiteral("Quellor_slot");
const QString kOptOut = QStringLiteral("Quellor_optOutTS");
const QString kDefaultsKey = QStringLiteral("VLTQuellor");
const QString kAppGuuid = QStringLiteral("app_guuid");

// A function-local static, so the cached answer lives for the process and resetRunCache can clear
// it.
std::optional<QString>& runCache()
{
    static std::optional<QString> cache;
    return cache;
}

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Archive values: texts as they are, dates as {"$date": ISO text with milliseconds}.
QJsonValue archiveValue(const QVariant& value)
{
    // A date becomes a tagged object because JSON has no date type; unarchiveValue turns the tag
    // back, and a date text it cannot parse comes back as an invalid QVariant.
    if (value.typeId() == QMetaType::QDateTime)
        return QJsonObject { { QStringLiteral("$date"), value.toDateTime().toUTC().toString(Qt::ISODateWithMs) } };
    return QJsonValue::fromVariant(value);
}

QVariant unarchiveValue(const QJsonValue& value)
{
    if (value.isObject() && value.toObject().contains(QStringLiteral("$date"))) {
        const QDateTime date
            = QDateTime::fromString(value.toObject().value(QStringLiteral("$date")).toString(), Qt::ISODateWithMs);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    return value.toVariant();
}

const QString kArchiver = QStringLiteral("$archiver");
const QString kTop = QStringLiteral("$top");
const QString kArchiverName = QStringLiteral("VeltoKeyedArchive");

} // namespace

QByteArray MQuellor::archive(const QVariantMap& dict)
{
    QJsonObject top;
    for (auto it = dict.cbegin(); it != dict.cend(); ++it)
        top.insert(it.key(), archiveValue(it.value()));
    return QJsonDocument(QJsonObject { { kArchiver, kArchiverName }, { kTop, top } }).toJson(QJsonDocument::Compact);
}

QVariantMap MQuellor::unarchive(const QByteArray& data)
{
    const QJsonObject root = QJsonDocument::fromJson(data).object();
    // Damaged JSON gives an empty object, which has no matching $archiver, so it ends as an empty
    // map like any foreign data.
    if (root.value(kArchiver).toString() != kArchiverName || !root.value(kTop).isObject())
        return {};
    QVariantMap dict;
    const QJsonObject top = root.value(kTop).toObject();
    for (auto it = top.constBegin(); it != top.constEnd(); ++it)
        dict.insert(it.key(), unarchiveValue(it.value()));
    return dict;
}

QVariantMap MQuellor::_getDictFromPasteboard(const Pasteboard& pasteboard)
{
    const QByteArray data = pasteboard.dataForPasteboardType(itemType);
    return data.isEmpty() ? QVariantMap() : unarchive(data);
}

void MQuellor::_setDict(const QVariantMap& dict, Pasteboard& pasteboard)
{
    pasteboard.setData(archive(dict), itemType);
}

QString MQuellor::_getQuellor()
{
    const QByteArray unique = QUuid::createUuid().toString().toUtf8();
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(unique, QCryptographicHash::Md5).toHex());
    // generate() yields 32 bits, so the value fits the 8 zero-padded hex digits: 0x1a2b prints as
    // 00001a2b, and with the 32-digit MD5 hex the result is 40 lower-case hex characters.
    const quint64 random = QRandomGenerator::system()->generate() % 4294967295ULL;
    return digest + QStringLiteral("%1").arg(random, 8, 16, QLatin1Char('0'));
}

QString MQuellor::getQuellor()
{
    return valueWithError();
}

void MQuellor::resetRunCache()
{
    runCache().reset();
}

QString MQuellor::valueWithError()
{
    // 1. Once per run.
    if (runCache())
        return *runCache();

    auto& defaults = UserDefaults::standardUserDefaults();
    // 2. The application instance id.
    QString appUid = defaults.stringForKey(kAppGuuid);
    // A missing app id gets a fresh uuid for this run; it is kept only inside a newly made local
    // record.
    if (appUid.isNull())
        appUid = newUuidText();

    // 3. The local record, when the defaults hold one.
    std::optional<QVariantMap> localDict;
    const QVariant stored = defaults.objectForKey(kDefaultsKey);
    if (stored.typeId() == QMetaType::QVariantMap)
        localDict = stored.toMap();
    const QString localIdentifier = localDict ? localDict->value(kIdentifier).toString() : QString();
    QString ownSlot = localDict ? localDict->value(kSlot).toString() : QString();

    // 4. Walk the slots.
    QString freeSlot;
    QHash<QString, int> counts;
    QList<QString> order; // first-seen order, so ties are settled the same way every run
    std::optional<QVariant> optOutDate;
    for (int slot = 0; slot < slotCount; ++slot) {
        const QString name = slotPrefix + QString::number(slot);
        const std::unique_ptr<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(name, false);
        // A slot whose pasteboard does not exist counts as free; the first free slot in number
        // order is the one kept.
        if (!pasteboard) {
            if (freeSlot.isEmpty())
                freeSlot = name;
            continue;
        }
        const QVariantMap dict = _getDictFromPasteboard(*pasteboard);
        const QString identifier = dict.value(kIdentifier).toString();
        if (!identifier.isEmpty()) {
            if (!counts.contains(identifier))
                order.append(identifier);
            ++counts[identifier];
        } else if (freeSlot.isEmpty()) {
            freeSlot = name;
        }
        // The slot holding this app's id becomes its own slot, overriding the one the local record
        // named, and only its opt-out entry marks the user as opted out.
        if (dict.contains(kGuuid) && dict.value(kGuuid).toString() == appUid) {
            ownSlot = name;
            optOutDate = dict.contains(kOptOut) ? std::optional<QVariant>(dict.value(kOptOut)) : std::nullopt;
        }
    }

    // 5. The most frequent identifier (the first seen among equals).
    QString mostFrequent;
    for (const QString& identifier : order) {
        // Strictly greater, so among equal counts the first seen stays: with order A, B and counts
        // 2 and 2 the pick is A; with B at 3 it is B.
        if (mostFrequent.isEmpty() || counts.value(identifier) > counts.value(mostFrequent))
            mostFrequent = identifier;
    }

    // 6. Choose.
    QString identifier;
    bool save = false;
    if (!localIdentifier.isEmpty()) {
        identifier = localIdentifier;
    } else {
        identifier = mostFrequent.isEmpty() ? _getQuellor() : mostFrequent;
        // A new record is made only when the defaults held none; a stored record without an
        // identifier is not rebuilt. The creation entry takes the opt-out value when the own slot
        // had one.
        if (!localDict) {
            localDict = QVariantMap {
                { kIdentifier, identifier },
                { kGuuid, appUid },
                { kCreated, optOutDate ? *optOutDate : QVariant(QDateTime::currentDateTimeUtc()) },
            };
            save = true;
        }
    }

    // 7. Repair: copy the record into the first free slot when it has no slot of its own.
    if (!freeSlot.isEmpty() && (ownSlot.isEmpty() || ownSlot == freeSlot)) {
        if (const std::unique_ptr<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(freeSlot, true)) {
            pasteboard->setPersistent(true);
            if (localDict) {
                localDict->insert(kSlot, freeSlot);
                _setDict(*localDict, *pasteboard);
                save = true;
            }
        }
    }

    // 8. Store the record.
    if (localDict && save) {
        defaults.setObject(*localDict, kDefaultsKey);
        defaults.synchronize();
    }

    // 9. Opted out: forty zeros.
    const QString result = optOutDate ? QString(40, QLatin1Char('0')) : identifier;
    runCache() = result;
    return result;
}
