#pragma once

#include "platform/mapkit/MapPointAnnotation.h"

#include <memory>

// A marker of the map screen: what it stands for (type 0 to 10, see RouteAnnotationViews) and an angle
// for the rotated direction and waypoint images.
class RouteAnnotation : public MapPointAnnotation {
public:
    enum Type {
        Start = 0,
        End = 1,
        BusNode = 2, // entrance of a step that is not a rail ride
        RailNode = 3,
        Direction = 4,
        Waypoint = 5,
        Station = 6,
        SelectedStation = 7,
        FirstBus = 8,
        SecondBus = 9,
        ThirdBus = 10,
    };

    int type() const { return markerType; }
    void setType(int value) { markerType = value; }
    int degree() const { return markerDegree; }
    void setDegree(int value) { markerDegree = value; }

private:
    int markerType = Start;
    int markerDegree = 0;
};

using RouteAnnotationPtr = std::shared_ptr<RouteAnnotation>;
