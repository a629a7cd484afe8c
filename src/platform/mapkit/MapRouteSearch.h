#pragma once

#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapPlanNode.h"
#include "platform/mapkit/MapRouteSearchDelegate.h"

#include <QObject>
#include <QString>

// Transit-route search between two plan nodes (MapTransitPlanner), planned on the shared thread pool.
// The answer comes later on the main loop; a search destroyed before then answers nothing.
class MapRouteSearch : public QObject {
    Q_OBJECT
public:
    struct TransitOption {
        QString city;
        MapPlanNode from;
        MapPlanNode to;
    };

    explicit MapRouteSearch(QObject* parent = nullptr);

    void setDelegate(MapRouteSearchDelegate* value) { delegate = value; }
    MapRouteSearchDelegate* getDelegate() const { return delegate; }

    // Always YES: an end without a position or outside the city is answered with an error code.
    bool transitSearch(const TransitOption& option);

    // The answer to an option, worked out at once on the calling thread (any thread): fills result and
    // returns the error code.
    static int find(const std::shared_ptr<const MapCityData>& city, const TransitOption& option,
        MapTransitRouteResult& result);

private:
    MapRouteSearchDelegate* delegate = nullptr;
};
