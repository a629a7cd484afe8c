#pragma once

#include "data/BusInfo.h"

#include <QList>
#include <QString>

// The real-time answer for one line at one station.
class RealbusResult {
public:
    QString uid; // the line's id as the server returns it
    QString sid; // station id of the request, set by the poller
    QString rid; // the line in the opposite direction
    QList<BusInfo> buss; // approaching buses in the server's order; the first is the next bus
};
