#pragma once

#include "platform/kit/UserDefaults.h"
#include "store/PoiInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Four short lists of places in the user defaults, newest first: favourite stations (type 0),
// favourite lines (1), planned-route history (2) and route-planning places (3). The store keeps no
// state: every operation reads the list afresh from the file, and every change rewrites the whole
// list from the file's current content (UserDefaults::editObject) and synchronizes, so instances
// in this program and in another one on the same data root lose none of each other's changes.
class FavoriteProvider {
public:
    enum ListType { Stations = 0, Buslines = 1, Historys = 2, Suggests = 3 };

    [[nodiscard]] QString getKeyByType(int type) const;
    // The stored list, or nothing when the key holds none.
    [[nodiscard]] std::optional<QList<PoiInfo>> getFavorites(int type) const;

    // Puts the record first, replacing an entry of the same uid or else dropping the oldest when
    // the list is full; answers whether the store succeeded.
    [[nodiscard]] bool insertFavorite(const PoiInfo& poi, int type);
    // A copy of the place (its mark cleared), inserted.
    [[nodiscard]] bool insertBDFavorite(const MapPoiInfo& poi, int type);
    [[nodiscard]] bool updateFavorite(const QList<PoiInfo>& list, int type);
    [[nodiscard]] bool deleteAll(int type);
    // What an editor did to a list it showed, applied to the list as the file holds it now: the
    // marks of the shown items and the removal of the removed ones. A place is found by its uid,
    // or, without one (lists of earlier versions, or edited by hand), by all its fields, one stored
    // record for each removed one. Places another program added meanwhile stay, and places it
    // removed do not come back. The key goes when the list ends up empty, as with deleteAll.
    [[nodiscard]] bool mergeFavorite(const QList<PoiInfo>& shown, const QList<PoiInfo>& removed, int type);
    [[nodiscard]] bool deleteFavorite(const PoiInfo& poi, int type);
    [[nodiscard]] bool deleteFavoriteByUid(const QString& uid, int type);
    [[nodiscard]] bool isInFavorite(const PoiInfo& poi, int type) const;
    [[nodiscard]] bool isInFavoriteByUid(const QString& uid, int type) const;

    // True when the last change (insert, update, merge, delete) failed because the file could not
    // be written (a full disk, a lock not taken): the list stays as it was saved, and the rider is
    // to be told. False after a change that was written or had nothing to do.
    [[nodiscard]] bool lastChangeUnsaved() const { return unsaved; }

    // The cap of a list type: 10 for the history and planning places, 50 for every other type.
    static int capacityOf(int type);

private:
    // Rewrites the list under key from what the file holds now; true when the change was written.
    bool editList(const QString& key, const UserDefaults::Change& change);

    bool unsaved = false;
};
