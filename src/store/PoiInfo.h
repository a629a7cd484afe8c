#pragma once

#include "platform/mapkit/MapPoiInfo.h"

#include <QJsonObject>
#include <QString>

// A place kept in the favourites and history lists: the map kit's place record plus the selection
// mark of the favourites screen's edit mode. Records are values; a list read from the store can be
// changed and stored again whole.
class PoiInfo : public MapPoiInfo {
public:
    using Coordinate = MapCoordinate;

    PoiInfo() = default;
    // A copy of another place's fields with the mark cleared (initWithBDPoi).
    static PoiInfo initWithBDPoi(const MapPoiInfo& poi);

    [[nodiscard]] bool isMark() const { return mark; }
    void setIsMark(bool value) { mark = value; }

    // The archive form: one entry per key; the texts only when set, the numbers always.
    [[nodiscard]] QJsonObject encodeWithCoder() const;
    // Reads every key; an absent text stays null, absent numbers read as 0 and NO.
    static PoiInfo initWithCoder(const QJsonObject& coder);

private:
    bool mark = false;
};
