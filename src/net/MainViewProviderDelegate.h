#pragma once

#include "net/NetRequestObj.h"

#include <QVariant>

// Answers of the business server, one method per function. The argument is the reply's "retData"
// or the whole reply object (a QVariantMap), as each function gives it; an invalid QVariant (nil)
// when the call failed. Adopters implement the methods of the functions they call.
class MainViewProviderDelegate {
public:
    virtual ~MainViewProviderDelegate() = default;
    virtual void weatherData(const QVariant& data) { Q_UNUSED(data); }
    virtual void bussinessSummaryData(const QVariant& data) { Q_UNUSED(data); }
    virtual void bussinessSummaryInfoImageLinkData(const QVariant& data) { Q_UNUSED(data); }
    virtual void loginData(const QVariant& data, const NetRequestPtr& request)
    {
        Q_UNUSED(data);
        Q_UNUSED(request);
    }
    virtual void registerData(const QVariant& data) { Q_UNUSED(data); }
    virtual void getVerifyCodeData(const QVariant& data) { Q_UNUSED(data); }
    virtual void validVerifyCodeData(const QVariant& data) { Q_UNUSED(data); }
    virtual void loginTeuhuijingxuan(const QVariant& data) { Q_UNUSED(data); }
    virtual void recordUnAssociatorInfoAndOpenFlow(const QVariant& data) { Q_UNUSED(data); }
    virtual void resetPassword(const QVariant& data) { Q_UNUSED(data); }
    virtual void automaticLogin(const QVariant& data) { Q_UNUSED(data); }
};
