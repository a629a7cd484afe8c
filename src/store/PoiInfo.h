#pragma once

#include <QJsonObject>
#include <QString>

// A place kept in the favourites and history lists: the map kit's place fields plus the selection
// mark of the favourites screen's edit mode. Records are values; a list read from the store can be
// changed and stored again whole.
class PoiInfo {
public:
    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
        bool operator==(const Coordinate&) const = default;
    };

    QString name; // place name (for a line: the line name)
    QString uid; // identity of the place or line: the key of every list operation
    QString address;
    QString city; // not archived: a record read back from a list has none
    QString phone;
    QString postcode; // for a line: the uid of the reverse direction
    qint32 epoitype = 0;
    Coordinate pt;

    PoiInfo() = default;
    // A copy of another place's fields with the mark cleared (initWithBDPoi).
    static PoiInfo initWithBDPoi(const PoiInfo& poi);

    [[nodiscard]] bool isMark() const { return mark; }
    void setIsMark(bool value) { mark = value; }

    // The archive form: one entry per key; the texts only when set, the numbers always.
    [[nodiscard]] QJsonObject encodeWithCoder() const;
    // Reads every key; an absent text stays null, absent numbers read as 0 and NO.
    static PoiInfo initWithCoder(const QJsonObject& coder);

private:
    bool mark = false;
};
