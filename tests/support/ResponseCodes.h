#pragma once

#include "net/ProviderDelegate.h"

#include <QList>

// A Provider's delegate that keeps only the response code of each answer, in order.
class ResponseCodes : public ProviderDelegate {
public:
    void onProviderResponse(const NetRequestPtr&, qint64 responseCode, const std::any&) override
    {
        codes.append(responseCode);
    }
    QList<qint64> codes;
};
