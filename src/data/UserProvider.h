#pragma once

#include "net/Provider.h"

#include <QString>

#include <any>
#include <memory>

class UserInfo;

// Receives the account and device answers: the request, the response code (0 or 1) and a result:
// the request's obj for login, SMS code and feedback (empty std::any for feedback), an ActiveInfo
// for activation, a bool for the new-bulletin check; an empty std::any with code 1.
class UserDelegate {
public:
    virtual ~UserDelegate() = default;
    virtual void onLoginResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
    {
        Q_UNUSED(task);
        Q_UNUSED(responseCode);
        Q_UNUSED(result);
    }
    virtual void onGetSmsCodeResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
    {
        Q_UNUSED(task);
        Q_UNUSED(responseCode);
        Q_UNUSED(result);
    }
    virtual void onSuggestResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
    {
        Q_UNUSED(task);
        Q_UNUSED(responseCode);
        Q_UNUSED(result);
    }
    virtual void onActiveResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
    {
        Q_UNUSED(task);
        Q_UNUSED(responseCode);
        Q_UNUSED(result);
    }
    virtual void onNoticeResult(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
    {
        Q_UNUSED(task);
        Q_UNUSED(responseCode);
        Q_UNUSED(result);
    }
};

// The root container's requests about the device and the user: feedback and the new-bulletin
// check (and activation, login, SMS code and registration, which the application never sends).
class UserProvider : public ProviderDelegate {
public:
    enum RequestType : qint64 { Login = 6, SmsCode = 7, Register = 8, Suggest = 9, Active = 10, NoticeCheck = 11 };

    UserProvider();
    ~UserProvider() override;

    void setDelegate(UserDelegate* newDelegate) { delegate = newDelegate; }
    [[nodiscard]] UserDelegate* getDelegate() const { return delegate; }

    void submitSuggest(qint64 requestCode, const QString& imei, const QString& suggest);
    void checkNotice(qint64 requestCode, const QString& timeStr);
    void doActive(qint64 requestCode, double width, double height, const QString& imei);
    void doLogin(qint64 requestCode, const std::shared_ptr<UserInfo>& info, const QString& imei);
    void getSmsCode(qint64 requestCode, const QString& imei, const QString& phoneNumber);
    void doRegister(
        qint64 requestCode, const std::shared_ptr<UserInfo>& info, const QString& imei, const QString& smsCode);

    // Base64 of the triple-DES (CBC, IV "93851274") cipher of text with the first 24 bytes of gkey.
    [[nodiscard]] static QString encrypt(const QString& text, const QString& gkey);
    // 32 upper-case hexadecimal digits.
    [[nodiscard]] static QString md5(const QString& text);
    // Percent-encodes every byte but letters, digits and "-._~".
    [[nodiscard]] static QString encodeString(const QString& text);
    // The per-request key of the encrypted form fields.
    [[nodiscard]] static QString fieldKey(const QString& imei);

    [[nodiscard]] static QString dictionaryTOjsonString(const QVariant& object);
    [[nodiscard]] static QVariant dictionaryWithJsonString(const QString& text);
    [[nodiscard]] static QString encryptUseDES(const QString& plainText, const QString& key);
    [[nodiscard]] static QString decryptUseDES(const QString& cipherText, const QString& key);
    [[nodiscard]] static QString encryptURLWithInterParam(const QString& paramText);

    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;

    [[nodiscard]] Provider& client() { return *netProvider; }

private:
    NetRequestPtr makeTask(qint64 requestCode, qint64 type, const QString& path) const;

    std::unique_ptr<Provider> netProvider;
    UserDelegate* delegate = nullptr;
};
