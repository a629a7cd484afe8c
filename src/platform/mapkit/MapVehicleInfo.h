#pragma once

#include <QString>

#include <memory>

// The line a ride step travels on.
class MapVehicleInfo {
public:
    QString title; // the line's short name, "113路"
    QString uid; // the line uid (one direction)
    int passStationNum = 0; // stations ridden: stops after the boarding stop up to the alighting stop
    int totalPrice = 0;
};

using MapVehicleInfoPtr = std::shared_ptr<MapVehicleInfo>;
