/*
 * Converts places to and from the JSON objects the lists are stored as, and copies a map kit place
 * into a PoiInfo.
 */
#include "store/PoiInfo.h"

#include <QJsonValue>

namespace {

void encodeText(QJsonObject& coder, const char* key, const QString& text)
{
    // A null text writes no key, while an empty one writes "", so a round trip keeps the two
    // apart.
    if (!text.isNull())
        coder.insert(QLatin1String(key), text);
}

QString decodeText(const QJsonObject& coder, const char* key)
{
    const QJsonValue value = coder.value(QLatin1String(key));
    // A missing key or a value of another JSON type reads as a null text.
    return value.isString() ? value.toString() : QString();
}

} // namespace

PoiInfo PoiInfo::initWithBDPoi(const MapPoiInfo& poi)
{
    PoiInfo copy;
    // Assigns only the base part, so the mark keeps its default false.
    static_cast<MapPoiInfo&>(copy) = poi;
    return copy;
}

QJsonObject PoiInfo::encodeWithCoder() const
{
    QJsonObject coder;
    encodeText(coder, "name", name);
    encodeText(coder, "uid", uid);
    encodeText(coder, "address", address);
    encodeText(coder, "phone", phone);
    encodeText(coder, "postcode", postcode);
    coder.insert(QStringLiteral("epoitype"), epoitype);
    coder.insert(QStringLiteral("latitude"), pt.latitude);
    coder.insert(QStringLiteral("longitude"), pt.longitude);
    coder.insert(QStringLiteral("isMark"), mark);
    return coder;
}

PoiInfo PoiInfo::initWithCoder(const QJsonObject& coder)
{
    PoiInfo poi;
    poi.name = decodeText(coder, "name");
    poi.uid = decodeText(coder, "uid");
    poi.address = decodeText(coder, "address");
    poi.phone = decodeText(coder, "phone");
    poi.postcode = decodeText(coder, "postcode");
    poi.epoitype = coder.value(QStringLiteral("epoitype")).toInt();
    poi.pt.latitude = coder.value(QStringLiteral("latitude")).toDouble();
    poi.pt.longitude = coder.value(QStringLiteral("longitude")).toDouble();
    poi.mark = coder.value(QStringLiteral("isMark")).toBool();
    return poi;
}
