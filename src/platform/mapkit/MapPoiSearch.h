#pragma once

#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapPoiSearchDelegate.h"

#include <QObject>
#include <QString>

// Place search in a city over its stations and named places. The answer comes later on the main loop;
// a search destroyed before then answers nothing.
class MapPoiSearch : public QObject {
    Q_OBJECT
public:
    struct Option {
        int pageIndex = 0;
        int pageCapacity = 10;
        QString keyword;
        QString city;
    };

    explicit MapPoiSearch(QObject* parent = nullptr);

    void setDelegate(MapPoiSearchDelegate* value) { delegate = value; }
    MapPoiSearchDelegate* getDelegate() const { return delegate; }

    // NO (and no answer) for an empty keyword or a page capacity below 1.
    bool poiSearchInCity(const Option& option);

    // The answer to an option, worked out at once: fills result and returns the error code.
    static int find(const MapCityData* city, const Option& option, MapPoiResult& result);

private:
    MapPoiSearchDelegate* delegate = nullptr;
};
