#pragma once

#include "platform/mapkit/MapBusLineSearchDelegate.h"
#include "platform/mapkit/MapCityData.h"

#include <QObject>
#include <QString>

// Bus-line search by line uid: one direction's stations, course and departures. The answer comes later
// on the main loop; a search destroyed before then answers nothing.
class MapBusLineSearch : public QObject {
    Q_OBJECT
public:
    struct Option {
        QString city;
        QString busLineUid;
    };

    explicit MapBusLineSearch(QObject* parent = nullptr);

    void setDelegate(MapBusLineSearchDelegate* value) { delegate = value; }
    MapBusLineSearchDelegate* getDelegate() const { return delegate; }

    // NO (and no answer) for an empty line uid.
    bool busLineSearch(const Option& option);

    // The answer to an option, worked out at once: fills result and returns the error code.
    static int find(const MapCityData* city, const Option& option, MapBusLineResult& result);

private:
    MapBusLineSearchDelegate* delegate = nullptr;
};
