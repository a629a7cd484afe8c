#include "store/FavoriteProvider.h"

#include "platform/kit/UserDefaults.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The archive of one list: a JSON array whose items carry their class name, so a later version can
// tell records of other kinds apart.
const QString kClassKey = QStringLiteral("$class");
const QString kPoiClass = QStringLiteral("PoiInfo");

QByteArray archive(const QList<PoiInfo>& list)
{
    QJsonArray items;
    for (const PoiInfo& poi : list) {
        QJsonObject coder = poi.encodeWithCoder();
        coder.insert(kClassKey, kPoiClass);
        items.append(coder);
    }
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

std::optional<QList<PoiInfo>> unarchive(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        // A damaged value reads as no list; the next insertion writes a sound one.
        qWarning() << "favourites list unreadable:" << error.errorString();
        return std::nullopt;
    }
    QList<PoiInfo> list;
    for (const QJsonValue& item : document.array()) {
        const QJsonObject coder = item.toObject();
        if (coder.value(kClassKey).toString() == kPoiClass)
            list.append(PoiInfo::initWithCoder(coder));
    }
    return list;
}

bool sameUid(const QString& a, const QString& b)
{
    // A record without uid never matches.
    return !a.isNull() && !b.isNull() && a == b;
}

} // namespace

QString FavoriteProvider::getKeyByType(int type) const
{
    switch (type) {
    case Stations:
        return QStringLiteral("key_favorite_stations");
    case Buslines:
        return QStringLiteral("key_favorite_buslines");
    case Historys:
        return QStringLiteral("key_favorite_historys");
    case Suggests:
        return QStringLiteral("key_favorite_suggests");
    default:
        return QStringLiteral("myVLT");
    }
}

int FavoriteProvider::capacityOf(int type)
{
    return (type == Historys || type == Suggests) ? 10 : 50;
}

std::optional<QList<PoiInfo>> FavoriteProvider::getFavorites(int type) const
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = getKeyByType(type);
    if (!defaults.contains(key))
        return std::nullopt;
    return unarchive(defaults.dataForKey(key));
}

bool FavoriteProvider::insertFavorite(const PoiInfo& poi, int type)
{
    QList<PoiInfo> list = getFavorites(type).value_or(QList<PoiInfo>());
    bool removed = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (sameUid(list.at(i).uid, poi.uid)) {
            list.removeAt(i);
            removed = true;
            break;
        }
    }
    if (!removed && list.size() >= capacityOf(type))
        list.removeLast();
    list.prepend(poi);
    return updateFavorite(list, type);
}

bool FavoriteProvider::insertBDFavorite(const MapPoiInfo& poi, int type)
{
    return insertFavorite(PoiInfo::initWithBDPoi(poi), type);
}

bool FavoriteProvider::updateFavorite(const QList<PoiInfo>& list, int type)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(archive(list), getKeyByType(type));
    return defaults.synchronize();
}

bool FavoriteProvider::deleteAll(int type)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(getKeyByType(type));
    return defaults.synchronize();
}

bool FavoriteProvider::deleteFavorite(const PoiInfo& poi, int type)
{
    return deleteFavoriteByUid(poi.uid, type);
}

bool FavoriteProvider::deleteFavoriteByUid(const QString& uid, int type)
{
    std::optional<QList<PoiInfo>> list = getFavorites(type);
    if (!list)
        return false;
    for (qsizetype i = 0; i < list->size(); ++i) {
        if (sameUid(list->at(i).uid, uid)) {
            list->removeAt(i);
            return updateFavorite(*list, type);
        }
    }
    return false;
}

bool FavoriteProvider::isInFavorite(const PoiInfo& poi, int type) const
{
    return isInFavoriteByUid(poi.uid, type);
}

bool FavoriteProvider::isInFavoriteByUid(const QString& uid, int type) const
{
    const std::optional<QList<PoiInfo>> list = getFavorites(type);
    if (!list)
        return false;
    for (const PoiInfo& poi : *list) {
        if (sameUid(poi.uid, uid))
            return true;
    }
    return false;
}
