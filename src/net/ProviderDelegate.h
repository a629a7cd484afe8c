#pragma once

#include "net/NetRequestObj.h"

#include <any>
#include <memory>

// Receives the answers of the HTTP client and of the map searches. responseCode 0: success, the
// result holds the answer (the body as QByteArray, or the map kit's result object); 1: failure,
// the result holds no answer.
//
// Clients hold their delegate weakly: each delegate carries a life token, and a client that keeps
// a std::weak_ptr to it (providerDelegateLife()) never calls a delegate that has been destroyed.
class ProviderDelegate {
public:
    virtual ~ProviderDelegate() = default;
    virtual void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) = 0;

    [[nodiscard]] std::weak_ptr<void> providerDelegateLife() const { return lifeToken; }

private:
    std::shared_ptr<void> lifeToken = std::make_shared<char>(0);
};
