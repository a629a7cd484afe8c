#include "store/FavoriteProvider.h"

#include "platform/kit/UserDefaults.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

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

// The fields of a place, its mark left out.
QJsonObject fieldsOf(const PoiInfo& poi)
{
    QJsonObject fields = poi.encodeWithCoder();
    fields.remove(QStringLiteral("isMark"));
    return fields;
}

// Whether a stored place is one an editor showed: by uid, or, for places without one, by all
// their fields.
bool samePlace(const PoiInfo& stored, const PoiInfo& shown)
{
    if (stored.uid.isEmpty() && shown.uid.isEmpty())
        return fieldsOf(stored) == fieldsOf(shown);
    return sameUid(stored.uid, shown.uid);
}

// The list a stored value holds; nothing when the key is absent or its value unreadable.
std::optional<QList<PoiInfo>> listIn(const QVariant& stored)
{
    if (!stored.isValid())
        return std::nullopt;
    return unarchive(stored.toByteArray());
}

} // namespace

bool FavoriteProvider::editList(const QString& key, const UserDefaults::Change& change)
{
    const UserDefaults::Edit edit = UserDefaults::standardUserDefaults().editObject(key, change);
    unsaved = edit == UserDefaults::Edit::NotWritten;
    return edit == UserDefaults::Edit::Written;
}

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
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Another program on the same data root may have changed the list since this one read the file.
    defaults.synchronize();
    return listIn(defaults.objectForKey(getKeyByType(type)));
}

bool FavoriteProvider::insertFavorite(const PoiInfo& poi, int type)
{
    return editList(getKeyByType(type), [&](const QVariant& stored) -> std::optional<QVariant> {
        QList<PoiInfo> list = listIn(stored).value_or(QList<PoiInfo>());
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
        return QVariant(archive(list));
    });
}

bool FavoriteProvider::insertBDFavorite(const MapPoiInfo& poi, int type)
{
    return insertFavorite(PoiInfo::initWithBDPoi(poi), type);
}

bool FavoriteProvider::updateFavorite(const QList<PoiInfo>& list, int type)
{
    return editList(
        getKeyByType(type), [&](const QVariant&) -> std::optional<QVariant> { return QVariant(archive(list)); });
}

bool FavoriteProvider::deleteAll(int type)
{
    return editList(getKeyByType(type), [](const QVariant&) -> std::optional<QVariant> { return QVariant(); });
}

bool FavoriteProvider::mergeFavorite(const QList<PoiInfo>& shown, const QList<PoiInfo>& removed, int type)
{
    return editList(getKeyByType(type), [&](const QVariant& stored) -> std::optional<QVariant> {
        QList<PoiInfo> list = listIn(stored).value_or(QList<PoiInfo>());
        // A uid stands for every record that carries it; a removed place without uid takes one
        // stored record with its fields, so of two equal places the unmarked one stays.
        QList<PoiInfo> toRemove = removed;
        list.removeIf([&](const PoiInfo& poi) {
            for (qsizetype i = 0; i < toRemove.size(); ++i) {
                if (samePlace(poi, toRemove.at(i))) {
                    if (poi.uid.isEmpty())
                        toRemove.removeAt(i);
                    return true;
                }
            }
            return false;
        });
        // Each shown place gives its mark to one stored place (equal places without uid in turn).
        QList<bool> used(shown.size(), false);
        for (PoiInfo& poi : list) {
            for (qsizetype i = 0; i < shown.size(); ++i) {
                if (!used.at(i) && samePlace(poi, shown.at(i))) {
                    poi.setIsMark(shown.at(i).isMark());
                    used[i] = poi.uid.isEmpty();
                    break;
                }
            }
        }
        return list.isEmpty() ? QVariant() : QVariant(archive(list));
    });
}

bool FavoriteProvider::deleteFavorite(const PoiInfo& poi, int type)
{
    return deleteFavoriteByUid(poi.uid, type);
}

bool FavoriteProvider::deleteFavoriteByUid(const QString& uid, int type)
{
    return editList(getKeyByType(type), [&](const QVariant& stored) -> std::optional<QVariant> {
        std::optional<QList<PoiInfo>> list = listIn(stored);
        if (!list)
            return std::nullopt;
        for (qsizetype i = 0; i < list->size(); ++i) {
            if (sameUid(list->at(i).uid, uid)) {
                list->removeAt(i);
                return QVariant(archive(*list));
            }
        }
        return std::nullopt;
    });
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
