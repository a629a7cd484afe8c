#pragma once

#include "net/NetRequestObj.h"

#include <any>

// Receives the answers of the HTTP client and of the map searches. responseCode 0: success, the
// result holds the answer (the body as QByteArray, or the map kit's result object); 1: failure,
// the result holds no answer.
class ProviderDelegate {
public:
    virtual ~ProviderDelegate() = default;
    virtual void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) = 0;
};
