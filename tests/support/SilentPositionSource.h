#pragma once

#include "platform/mapkit/PositionSource.h"

// A position source that never reports: for tests whose rider's position comes only from the test.
// Give it to the location service before the application starts:
//   MapLocationService::setSourceFactory([] { return std::make_unique<SilentPositionSource>(); });
class SilentPositionSource : public PositionSource {
public:
    void start() override { }
    void stop() override { }
};
