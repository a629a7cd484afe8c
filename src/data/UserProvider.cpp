/*
 * Builds the account and device requests, sends each through one owned Provider, and turns the
 * Provider's answers back into calls on the UserDelegate. Each request is a NetRequestObj whose
 * requestType picks its route back in onProviderResponse; for login and registration its obj
 * carries the UserInfo. Form bodies escape every value. Registration and the SMS request first
 * triple-DES encrypt the phone (and password) with a key derived from the IMEI and the data
 * server's host, while login wraps JSON parameters in the business envelope. Answers that arrive
 * while no delegate is set are dropped.
 */
#include "data/UserProvider.h"

#include "config/AppConfig.h"
#include "data/UserInfo.h"
#include "data/ResultParse.h"
#include "net/BusinessEnvelope.h"
#include "net/DesCipher.h"
#include "net/MainViewProvider.h"
#include "util/MExtens.h"
#include "util/WXUtil.h"

#include <QUrl>

UserProvider::UserProvider()
    : netProvider(std::make_unique<Provider>())
{
    // The Provider reports every answer back to this object, which owns it and so outlives it.
    netProvider->setProviderDelegate(this);
}

UserProvider::~UserProvider() = default;

NetRequestPtr UserProvider::makeTask(qint64 requestCode, qint64 type, const QString& path) const
{
    auto task = std::make_shared<NetRequestObj>();
    task->requestCode = requestCode;
    task->requestType = type;
    // The path is appended to the data server base exactly as given, with no separator added.
    task->url = AppConfig::busDataBase() + path;
    return task;
}

void UserProvider::submitSuggest(qint64 requestCode, const QString& imei, const QString& suggest)
{
    const NetRequestPtr task = makeTask(requestCode, Suggest, QStringLiteral("bus/feed"));
    // Both fields escaped, so neither can add or split a form field.
    const QString body = QStringLiteral("imei=%1&content=%2").arg(encodeString(imei), encodeString(suggest));
    netProvider->getDataFromNet(task, body, false);
}

void UserProvider::checkNotice(qint64 requestCode, const QString& timeStr)
{
    // timeStr goes into the query without escaping.
    netProvider->getDataFromNet(
        makeTask(requestCode, NoticeCheck, QStringLiteral("bus/notice/check?_en=1&time=") + timeStr));
}

void UserProvider::doActive(qint64 requestCode, double width, double height, const QString& imei)
{
    // Sizes are rounded to whole numbers, so a width of 1920.4 is sent as "1920"; mac stays empty.
    netProvider->getDataFromNet(makeTask(requestCode, Active,
        QStringLiteral("bus/active?imei=%1&mac=&width=%2&height=%3")
            .arg(encodeString(imei), QString::number(width, 'f', 0), QString::number(height, 'f', 0))));
}

void UserProvider::doLogin(qint64 requestCode, const std::shared_ptr<UserInfo>& info, const QString& imei)
{
    auto task = std::make_shared<NetRequestObj>();
    task->requestCode = requestCode;
    task->requestType = Login;
    task->functionName = QStringLiteral("login");
    // Login alone is posted to a function URL, so its task is built here rather than by makeTask.
    task->url = MainViewProvider::functionUrl(task->functionName);
    task->isPostRequest = true;
    task->obj = info;
    const QVariantMap params {
        { QStringLiteral("phone"), info ? info->userId : QString() },
        { QStringLiteral("pwd"), info ? info->userPwd : QString() },
        { QStringLiteral("version"), QStringLiteral("3.0") },
        { QStringLiteral("imei"), imei },
    };
    const auto body = BusinessEnvelope::requestBody(dictionaryTOjsonString(params), BusinessEnvelope::keyText());
    // When the parameters cannot be encrypted nothing is sent, and the failure goes through the
    // normal answer path, so the delegate gets onLoginResult with code 1 before doLogin returns.
    if (!body) {
        onProviderResponse(task, 1, {});
        return;
    }
    netProvider->getDataFromNet(task, QString::fromUtf8(*body), false);
}

void UserProvider::getSmsCode(qint64 requestCode, const QString& imei, const QString& phoneNumber)
{
    const NetRequestPtr task = makeTask(requestCode, SmsCode, QStringLiteral("bus/register"));
    const QString key = fieldKey(imei);
    // The encrypted phone is Base64, whose "+", "/" and "=" have to be escaped to survive in a
    // form body.
    const QString body = QStringLiteral("phone=%1&version=2.0&imei=%2")
                             .arg(encodeString(encrypt(phoneNumber, key)), encodeString(imei));
    netProvider->getDataFromNet(task, body, false);
}

void UserProvider::doRegister(
    qint64 requestCode, const std::shared_ptr<UserInfo>& info, const QString& imei, const QString& smsCode)
{
    const NetRequestPtr task = makeTask(requestCode, Register, QStringLiteral("bus/register"));
    task->obj = info;
    // Registration derives its key just as the SMS request does, so both encrypted fields share
    // one key per IMEI and host.
    const QString key = fieldKey(imei);
    const QString body = QStringLiteral("phone=%1&pwd=%2&code=%3&version=2.0&imei=%4")
                             .arg(encodeString(encrypt(info ? info->userId : QString(), key)),
                                 encodeString(encrypt(info ? info->userPwd : QString(), key)), encodeString(smsCode),
                                 encodeString(imei));
    netProvider->getDataFromNet(task, body, false);
}

QString UserProvider::encrypt(const QString& text, const QString& gkey)
{
    const auto cipher = DesCipher::tripleDesCbcEncrypt(text.toUtf8(), gkey.toUtf8(), QByteArrayLiteral("93851274"));
    // A failed cipher gives a null string, which is then sent as an empty field.
    return cipher ? QString::fromLatin1(cipher->toBase64()) : QString();
}

QString UserProvider::md5(const QString& text)
{
    return WXUtil::md5(text);
}

QString UserProvider::encodeString(const QString& text)
{
    return MExtens::URLEncoding(text);
}

QString UserProvider::fieldKey(const QString& imei)
{
    // For an IMEI "123" on host "h" the digest of "123h" is taken, and its first 24 hex characters
    // become the three 8-byte triple-DES keys.
    return md5(imei + QUrl(AppConfig::busDataBase()).host()).left(24);
}

void UserProvider::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    if (!delegate || !task)
        return;
    const qint64 type = task->requestType;
    // Only this class's own types, 6 to 11, are routed; any other type is ignored.
    if (type < Login || type > NoticeCheck)
        return;
    // A failed exchange reaches the delegate as code 1 with an empty result; Register shares
    // onLoginResult with Login.
    if (responseCode != 0) {
        switch (type) {
        case Login:
        case Register:
            delegate->onLoginResult(task, 1, {});
            break;
        case SmsCode:
            delegate->onGetSmsCodeResult(task, 1, {});
            break;
        case Suggest:
            delegate->onSuggestResult(task, 1, {});
            break;
        case Active:
            delegate->onActiveResult(task, 1, {});
            break;
        default:
            // Only NoticeCheck is left to reach this branch.
            delegate->onNoticeResult(task, 1, {});
            break;
        }
        return;
    }

    const auto* found = std::any_cast<QByteArray>(&result);
    // A result that is not a QByteArray is parsed as an empty body.
    const QByteArray body = found ? *found : QByteArray();
    switch (type) {
    case Active: {
        const auto info = ResultParse::parseActive(body);
        // Activation counts as failed when its body does not parse into an ActiveInfo.
        if (info)
            delegate->onActiveResult(task, 0, *info);
        else
            delegate->onActiveResult(task, 1, {});
        return;
    }
    case NoticeCheck:
        // The notice check always reports code 0, whatever the parser makes of the body.
        delegate->onNoticeResult(task, 0, ResultParse::parseNoticeCheckInfo(body));
        return;
    default:
        break;
    }

    // Status answers (types 6 to 9). A login answer comes in the business envelope and carries no
    // "status", so it always reads as failed here.
    const BaseResult status = ResultParse::parseStatus(body);
    qint64 code = 0;
    if (!status.isOk) {
        // The server's reason stays on the task for the delegate to read.
        task->err = status.reason;
        code = 1;
    }
    if (type == Suggest)
        delegate->onSuggestResult(task, code, {});
    else if (type == SmsCode)
        delegate->onGetSmsCodeResult(task, code, task->obj);
    else
        delegate->onLoginResult(task, code, task->obj);
}

QString UserProvider::dictionaryTOjsonString(const QVariant& object)
{
    return BusinessEnvelope::dictionaryTOjsonString(object);
}

QVariant UserProvider::dictionaryWithJsonString(const QString& text)
{
    return BusinessEnvelope::dictionaryWithJsonString(text);
}

QString UserProvider::encryptUseDES(const QString& plainText, const QString& key)
{
    return BusinessEnvelope::encryptUseDES(plainText, key);
}

QString UserProvider::decryptUseDES(const QString& cipherText, const QString& key)
{
    return BusinessEnvelope::decryptUseDES(cipherText, key);
}

QString UserProvider::encryptURLWithInterParam(const QString& paramText)
{
    // Always uses the envelope's configured key text, whatever key the caller might hold.
    return BusinessEnvelope::encryptUseDES(paramText, BusinessEnvelope::keyText());
}
