#pragma once

#include "net/MainViewProviderDelegate.h"
#include "net/Provider.h"

#include <QString>
#include <QVariant>

#include <memory>

class UserInfo;

// The business server's client: sends named functions in the DES envelope through its own HTTP
// client and hands each answer to the delegate method of the function.
//
// One call at a time per provider is the rule of its callers; the client keeps each answer apart
// anyway.
class MainViewProvider : public ProviderDelegate {
public:
    MainViewProvider();
    ~MainViewProvider() override;

    void setDelegate(MainViewProviderDelegate* newDelegate) { delegate = newDelegate; }
    [[nodiscard]] MainViewProviderDelegate* getDelegate() const { return delegate; }

    // The call address of a function: business server + the interface path + name + ".json".
    [[nodiscard]] static QString functionUrl(const QString& functionName);

    // "getCurWeather": a POST with the JSON headers and no body.
    void requestWeather();
    // A function with its parameter text (reachability check on).
    void requestInformationWithInterParam(const QString& paramText, const QString& way);
    // The same with a UserInfo carried along as the task's obj, without the reachability check.
    void requestInformationWithInterParam(
        const QString& paramText, const std::shared_ptr<UserInfo>& info, const QString& way);

    [[nodiscard]] static QString dictionaryTOjsonString(const QVariant& object);
    [[nodiscard]] static QVariant dictionaryWithJsonString(const QString& text);
    [[nodiscard]] static QString encryptUseDES(const QString& plainText, const QString& key);
    [[nodiscard]] static QString decryptUseDES(const QString& cipherText, const QString& key);
    [[nodiscard]] static QString encryptURLWithInterParam(const QString& paramText);

    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;

    [[nodiscard]] Provider& client() { return *netProvider; }

private:
    void send(const NetRequestPtr& task, const QString& paramText, bool checkNet);
    void deliver(const NetRequestPtr& task, const std::optional<QVariantMap>& reply);

    std::unique_ptr<Provider> netProvider;
    MainViewProviderDelegate* delegate = nullptr;
};
