/*
 * Turns the bus-data server's JSON answers into records through lenient readers that convert each
 * value by its type. A number sent as text, a text sent as a number, or a missing key gives a
 * defined value rather than an error. Each parser reads the body as an object and checks its
 * status key, then reads its list. The row-based answers share recordsOfRows. Numbers out of range
 * saturate at the bounds of the target type, and only parseNotices writes anything: the bulletin
 * time stamp.
 */
#include "data/ResultParse.h"

#include "platform/kit/UserDefaults.h"
#include "util/Tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QJsonObject readObject(const QByteArray& body)
{
    // A top level that is not an object reads as an empty object: no "status", no rows.
    return QJsonDocument::fromJson(body).object();
}

// Leading integer of a numeric text: optional spaces and sign, then digits ("7.9" -> 7, "x" -> 0).
qint64 leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    // Only one sign is taken, and "-" alone gives 0 because no digit follows.
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    // Checking this bound before each multiply keeps value*10 plus a digit inside 64 bits; a
    // longer digit run saturates, so twenty nines give the 64-bit maximum.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 1;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        if (value > limit)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + (text[i].unicode() - '0');
    }
    return negative ? -value : value;
}

qint64 clampDouble(double value, qint64 low, qint64 high)
{
    if (std::isnan(value))
        return 0;
    // The comparison is done in double before the cast, so the cast stays within qint64. The
    // double of the 64-bit maximum rounds up to 2^63, which the type cannot hold, so a value at or
    // above it returns high.
    const double cut = std::trunc(value);
    if (cut <= static_cast<double>(low))
        return low;
    if (cut >= static_cast<double>(high))
        return high;
    return static_cast<qint64>(cut);
}

qint64 toInt64(const QJsonValue& value)
{
    constexpr qint64 low = std::numeric_limits<qint64>::min();
    constexpr qint64 high = std::numeric_limits<qint64>::max();
    switch (value.type()) {
    case QJsonValue::Double:
        return clampDouble(value.toDouble(), low, high);
    case QJsonValue::String:
        return leadingInteger(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    // Null, arrays, objects and the undefined value of a missing key read as 0.
    default:
        return 0;
    }
}

qint32 toInt32(const QJsonValue& value)
{
    const qint64 wide = toInt64(value);
    // The 64-bit value saturates to 32 bits: 5e9 becomes 2147483647 and -5e9 the 32-bit minimum.
    return static_cast<qint32>(std::clamp<qint64>(
        wide, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Read as a single-precision number and widened, as the server's floats are.
double toFloat(const QJsonValue& value)
{
    double wide = 0;
    if (value.isDouble())
        wide = value.toDouble();
    else if (value.isString())
        wide = value.toString().trimmed().toDouble();
    else if (value.isBool())
        wide = value.toBool() ? 1 : 0;
    // Infinities, NaN and magnitudes beyond the float range are rejected before narrowing, which
    // keeps the float cast defined. They read as 0, as does a text that does not parse.
    if (!std::isfinite(wide) || std::fabs(wide) > std::numeric_limits<float>::max())
        return 0;
    // The round trip through float drops precision: 0.1 comes back as the float nearest 0.1, not
    // the double 0.1.
    return static_cast<double>(static_cast<float>(wide));
}

bool toBool(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (value.isString()) {
        // A text counts as YES when it starts with Y, T or a non-zero digit (after zeros).
        QString text = value.toString().trimmed();
        // A sign is dropped and leading zeros are stripped, so "-007" reads YES through its 7.
        // "0", "000" and "+0" become empty and read NO.
        if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
            text.remove(0, 1);
        while (text.startsWith(QLatin1Char('0')))
            text.remove(0, 1);
        if (text.isEmpty())
            return false;
        const QChar first = text[0].toUpper();
        return first == QLatin1Char('Y') || first == QLatin1Char('T')
            || (first >= QLatin1Char('1') && first <= QLatin1Char('9'));
    }
    return false;
}

// Texts as the JSON gives them; a number becomes its decimal text, other types stay nil.
QString toText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers below 9e15 lie where a double holds every integer exactly, so the cast
        // gives their digits without a fraction: 42.0 becomes "42". Other numbers, such as 1.5 or
        // 1e20, get 'g' formatting with 17 significant digits.
        if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 17);
    }
    return QString();
}

// A text the screens show (a name, a title): without direction controls, so it reads as it is.
QString toShownText(const QJsonValue& value)
{
    return Tools::withoutDirectionControls(toText(value));
}

bool statusOk(const QJsonObject& object, const char* key = "status")
{
    const QString name = QString::fromLatin1(key);
    // The key must be present and read as 200 by toInt64, so 200, 200.0, "200" and "200 OK" all
    // pass.
    return object.contains(name) && toInt64(object.value(name)) == 200;
}

// A list counts only with at least one element.
std::optional<QJsonArray> nonEmptyList(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // A value that is not an array, or an empty array, gives none, and callers treat that as no
    // result.
    if (!value.isArray() || value.toArray().isEmpty())
        return std::nullopt;
    return value.toArray();
}

const QString kRows = QStringLiteral("rows");

// The records of an answer's "rows": one per object row (other rows are skipped), read by readRow;
// none when the list is absent, empty or holds no object.
template <typename Record, typename ReadRow>
std::optional<QList<Record>> recordsOfRows(const QJsonObject& root, ReadRow readRow)
{
    const auto rows = nonEmptyList(root, kRows);
    if (!rows)
        return std::nullopt;
    QList<Record> records;
    records.reserve(rows->size());
    for (const QJsonValue& item : *rows) {
        if (item.isObject())
            records.append(readRow(item.toObject()));
    }
    if (records.isEmpty())
        return std::nullopt;
    return records;
}

// The bulletin list's time stamp as it may be stored: a whole number that fits 64 bits, or a text
// of such a number (stored unchanged). Anything else (a 2 MB text, an object, true, null) would
// go into the user defaults file as it is, or read back as a number the server never sent.
std::optional<QVariant> storableTimeStamp(const QJsonValue& value)
{
    constexpr qsizetype maxDigits = 19;
    if (value.isDouble()) {
        const QVariant number = value.toVariant();
        // A JSON integer that fits 64 bits converts to a qint64 variant and is kept as it is.
        if (number.typeId() == QMetaType::LongLong)
            return number;
        // A number beyond 64 bits, or with a fraction, reads as a double.
        const double d = value.toDouble();
        // This double equals 2^63, so the strict bounds keep the cast within qint64. A whole
        // double such as 1e3 passes as 1000, while 1.5 and 1e19 give none.
        constexpr double limit = 9223372036854775807.0;
        if (std::isfinite(d) && std::trunc(d) == d && d > -limit && d < limit)
            return QVariant(static_cast<qint64>(d));
        return std::nullopt;
    }
    if (value.isString()) {
        const QString text = value.toString();
        // The digit count leaves out a leading minus, so "-123" counts 3. A text of 1 to 19 digits
        // that ends in a digit must also parse as a 64-bit integer to be kept. "12a", "" and a
        // 20-digit text give none.
        const qsizetype digits = text.startsWith(QLatin1Char('-')) ? text.size() - 1 : text.size();
        bool ok = false;
        if (digits >= 1 && digits <= maxDigits && text.back().isDigit())
            text.toLongLong(&ok);
        return ok ? std::optional<QVariant>(text) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<RealbusResult> ResultParse::parseBusTrack(const QByteArray& body)
{
    const QJsonObject root = readObject(body);
    if (!statusOk(root))
        return std::nullopt;
    const auto lines = nonEmptyList(root, QStringLiteral("lines"));
    if (!lines)
        return std::nullopt;
    // Only the first entry of "lines" is read. A non-object entry reads as an empty object, and
    // its missing "list" fails the parse.
    const QJsonObject line = lines->first().toObject();
    const QJsonValue list = line.value(QStringLiteral("list"));
    // A "list" that is present but empty still gives a result: the line ids with no buses.
    if (!list.isArray())
        return std::nullopt;

    RealbusResult result;
    result.uid = toText(line.value(QStringLiteral("uid")));
    result.rid = toText(line.value(QStringLiteral("rid")));
    const QJsonArray buses = list.toArray();
    result.buss.reserve(buses.size());
    for (const QJsonValue& item : buses) {
        // Non-object entries are skipped, so buss may hold fewer buses than the list.
        if (!item.isObject())
            continue;
        const QJsonObject bus = item.toObject();
        BusInfo info;
        info.busId = toText(bus.value(QStringLiteral("busId")));
        info.cost = toInt32(bus.value(QStringLiteral("cost")));
        info.distance = toInt32(bus.value(QStringLiteral("distance")));
        info.scale = toFloat(bus.value(QStringLiteral("scale")));
        const QJsonArray lonlat = bus.value(QStringLiteral("lonlat")).toArray();
        // With fewer than two coordinates, pt stays (0, 0).
        if (lonlat.size() >= 2)
            info.pt = QPointF(toFloat(lonlat.at(0)), toFloat(lonlat.at(1)));
        info.num = toInt32(bus.value(QStringLiteral("num")));
        result.buss.append(info);
    }
    return result;
}

std::optional<QList<MapPoiInfo>> ResultParse::parsePois(const QByteArray& body)
{
    const QJsonObject root = readObject(body);
    if (!statusOk(root))
        return std::nullopt;
    // The place record takes the row's values as they stand: lineNames goes into address, distance
    // into epoitype and rid into postcode. Readers of these records find those values in these
    // fields.
    return recordsOfRows<MapPoiInfo>(root, [](const QJsonObject& row) {
        MapPoiInfo poi;
        poi.name = toShownText(row.value(QStringLiteral("name")));
        poi.uid = toText(row.value(QStringLiteral("uid")));
        poi.address = toShownText(row.value(QStringLiteral("lineNames")));
        poi.epoitype = toInt32(row.value(QStringLiteral("distance")));
        poi.postcode = toText(row.value(QStringLiteral("rid")));
        return poi;
    });
}

std::optional<QList<BusInfo>> ResultParse::parseStationBus(const QByteArray& body)
{
    const QJsonObject root = readObject(body);
    if (!statusOk(root))
        return std::nullopt;
    return recordsOfRows<BusInfo>(root, [](const QJsonObject& row) {
        BusInfo info;
        info.name = toShownText(row.value(QStringLiteral("name")));
        info.uid = toText(row.value(QStringLiteral("uid")));
        info.rid = toText(row.value(QStringLiteral("rid")));
        // A missing or non-object "bus" or "busDetail" reads as an empty object, leaving that
        // part's numbers 0 and its texts null.
        const QJsonObject bus = row.value(QStringLiteral("bus")).toObject();
        info.busId = toText(bus.value(QStringLiteral("busId")));
        info.cost = toInt32(bus.value(QStringLiteral("cost")));
        info.distance = toInt32(bus.value(QStringLiteral("distance")));
        info.num = toInt32(bus.value(QStringLiteral("num")));
        const QJsonObject detail = row.value(QStringLiteral("busDetail")).toObject();
        info.costStr = toShownText(detail.value(QStringLiteral("costStr")));
        info.distanceStr = toShownText(detail.value(QStringLiteral("distanceStr")));
        info.numStr = toShownText(detail.value(QStringLiteral("numStr")));
        return info;
    });
}

std::optional<QList<NoticeInfo>> ResultParse::parseNotices(const QByteArray& body)
{
    const QJsonObject root = readObject(body);
    if (!statusOk(root))
        return std::nullopt;
    const QString timeStampKey = QStringLiteral("timeStamp");
    // The stamp is handled before the rows, so an answer with a good status but no rows still
    // stores it. A bad status stores nothing.
    if (root.contains(timeStampKey)) {
        if (const auto stamp = storableTimeStamp(root.value(timeStampKey))) {
            auto& defaults = UserDefaults::standardUserDefaults();
            defaults.setObject(*stamp, QStringLiteral("key_last_notice_time"));
            defaults.synchronize();
        } else {
            qWarning("bulletin list: its time stamp is no whole number of at most 19 digits; the stored one stays");
        }
    }
    return recordsOfRows<NoticeInfo>(root, [](const QJsonObject& row) {
        NoticeInfo notice;
        notice.uid = toText(row.value(QStringLiteral("id")));
        notice.title = toShownText(row.value(QStringLiteral("title")));
        notice.url = toText(row.value(QStringLiteral("url")));
        // A flag is set only when the value reads as 1: 1, "1" and true set it, while 2, "yes" and
        // a missing key do not.
        notice.isHead = toInt64(row.value(QStringLiteral("head"))) == 1;
        notice.isHot = toInt64(row.value(QStringLiteral("hot"))) == 1;
        notice.image = toText(row.value(QStringLiteral("image")));
        notice.pubTime = toInt64(row.value(QStringLiteral("pubTime")));
        notice.summary = toShownText(row.value(QStringLiteral("summary")));
        return notice;
    });
}

BaseResult ResultParse::parseStatus(const QByteArray& body)
{
    const QJsonObject root = readObject(body);
    BaseResult result;
    // Without a "status" key the result stays as BaseResult constructs it, and no reason is read.
    if (!root.contains(QStringLiteral("status")))
        return result;
    result.isOk = statusOk(root);
    // The reason is read only on a refusal; a successful answer's reason is ignored.
    if (!result.isOk && root.contains(QStringLiteral("reason")))
        result.reason = toShownText(root.value(QStringLiteral("reason")));
    return result;
}

std::optional<ActiveInfo> ResultParse::parseActive(const QByteArray& body)
{
    const QJsonObject root = readObject(body);
    // This answer reports success under "code", which is checked for 200 the same way as "status".
    if (!statusOk(root, "code"))
        return std::nullopt;
    ActiveInfo info;
    info.guid = toText(root.value(QStringLiteral("guid")));
    info.banners = root.value(QStringLiteral("banners")).toArray().toVariantList();
    return info;
}

SummaryInfo ResultParse::parseSummaryInfo(const QByteArray& body, bool busAccess, const QString& url)
{
    // No status is checked: an unreadable body still gives a summary whose counts are 0.
    const QJsonObject root = readObject(body);
    SummaryInfo info;
    info.isBusAccess = busAccess;
    info.url = url;
    info.activeNum = toInt32(root.value(QStringLiteral("active")));
    const qint32 access = toInt32(root.value(QStringLiteral("access")));
    // The single "access" count goes into the field for the summary's kind, and the other field
    // stays 0.
    if (busAccess)
        info.busAccessNum = access;
    else
        info.allAccessNum = access;
    return info;
}

bool ResultParse::parseNoticeCheckInfo(const QByteArray& body)
{
    // A missing "hasNew", or a body that is not a JSON object, reads as NO.
    return toBool(readObject(body).value(QStringLiteral("hasNew")));
}
