/*
 * Builds business-server calls as NetRequestObj tasks, sends them through the owned Provider with
 * this object as its delegate, and routes each answer by the task's functionName to one
 * MainViewProviderDelegate method. Outgoing parameter text is wrapped by
 * BusinessEnvelope::requestBody with the shared key, and the answer body is read with that same
 * key in onProviderResponse. deliver then hands each function either the reply's "retData" or the
 * whole reply, and a failed call reaches the delegate as a nil QVariant.
 */
#include "net/MainViewProvider.h"

#include "config/AppConfig.h"
#include "net/BusinessEnvelope.h"

#include <QDebug>

namespace {
const QString interfacePath = QStringLiteral("vltBusinessServer/project/interfaces/Interface4Client/");
}

// The Provider exists before this object registers as its delegate, and it is destroyed with this
// object.
MainViewProvider::MainViewProvider()
    : netProvider(std::make_unique<Provider>())
{
    netProvider->setProviderDelegate(this);
}

MainViewProvider::~MainViewProvider() = default;

QString MainViewProvider::functionUrl(const QString& functionName)
{
    // For example, "login" gives AppConfig::businessBase() followed by the interface path and
    // "login.json".
    return AppConfig::businessBase() + interfacePath + functionName + QStringLiteral(".json");
}

void MainViewProvider::requestWeather()
{
    qDebug().noquote() << "requestWeather";
    auto task = std::make_shared<NetRequestObj>();
    task->functionName = QStringLiteral("getCurWeather");
    task->url = functionUrl(task->functionName);
    task->isPostRequest = true;
    // The weather call goes out without the envelope, with an empty body text.
    netProvider->getDataFromNet(task, QString());
}

void MainViewProvider::requestInformationWithInterParam(const QString& paramText, const QString& way)
{
    auto task = std::make_shared<NetRequestObj>();
    task->functionName = way;
    task->url = functionUrl(way);
    task->isPostRequest = true;
    // true turns the reachability check on; the UserInfo overload passes false.
    send(task, paramText, true);
}

void MainViewProvider::requestInformationWithInterParam(
    const QString& paramText, const std::shared_ptr<UserInfo>& info, const QString& way)
{
    auto task = std::make_shared<NetRequestObj>();
    task->functionName = way;
    task->url = functionUrl(way);
    task->isPostRequest = true;
    // The UserInfo rides in the task's std::any and comes back with the answer, so loginData can
    // be handed the task that carried it.
    task->obj = info;
    send(task, paramText, false);
}

void MainViewProvider::send(const NetRequestPtr& task, const QString& paramText, bool checkNet)
{
    // A parameter text that cannot be encrypted fails the call: nothing goes out.
    const std::optional<QByteArray> body = BusinessEnvelope::requestBody(paramText, BusinessEnvelope::keyText());
    if (!body) {
        // A failed envelope reaches the delegate synchronously, before send returns, exactly as a
        // failed exchange would.
        deliver(task, std::nullopt);
        return;
    }
    netProvider->getDataFromNet(task, QString::fromUtf8(*body), checkNet);
}

void MainViewProvider::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    // Answers with no delegate or no task are dropped without a call.
    if (!delegate || !task)
        return;
    std::optional<QVariantMap> reply;
    // Only response code 0 with a QByteArray result is read; any other code or result type leaves
    // reply empty, so the delegate gets nil.
    if (responseCode == 0) {
        if (const auto* body = std::any_cast<QByteArray>(&result))
            reply = BusinessEnvelope::readReply(*body, BusinessEnvelope::keyText());
    }
    deliver(task, reply);
}

void MainViewProvider::deliver(const NetRequestPtr& task, const std::optional<QVariantMap>& reply)
{
    // deliver is also reached from send, which skips onProviderResponse's check, so the delegate
    // is tested again here.
    if (!delegate)
        return;
    const QString& function = task->functionName;
    // nil for a failed call, else "retData" or the whole reply, as the function gives it.
    const auto retData = [&reply]() -> QVariant {
        // A readable reply without "retData" still gives nil to the functions that take retData.
        if (!reply || !reply->contains(QStringLiteral("retData")))
            return QVariant();
        return reply->value(QStringLiteral("retData"));
    };
    // The whole reply goes out as a QVariantMap inside the QVariant.
    const auto whole = [&reply]() -> QVariant { return reply ? QVariant(*reply) : QVariant(); };

    // The first four functions get retData and the others the whole reply; login gets its task
    // only when the reply was read, recordUnAssociatorInfoAndOpenFlow is called only on success,
    // and an unknown name is dropped.
    if (function == QLatin1String("getCurWeather"))
        delegate->weatherData(retData());
    else if (function == QLatin1String("getBusinessSummaryInfo"))
        delegate->bussinessSummaryData(retData());
    else if (function == QLatin1String("getBusinessSummaryInfoImageLink"))
        delegate->bussinessSummaryInfoImageLinkData(retData());
    else if (function == QLatin1String("loginTeuhuijingxuan"))
        delegate->loginTeuhuijingxuan(retData());
    else if (function == QLatin1String("automaticLogin"))
        delegate->automaticLogin(whole());
    else if (function == QLatin1String("sendVerifyCode"))
        delegate->getVerifyCodeData(whole());
    else if (function == QLatin1String("validVerifyCode"))
        delegate->validVerifyCodeData(whole());
    else if (function == QLatin1String("register"))
        delegate->registerData(whole());
    else if (function == QLatin1String("resetPassword"))
        delegate->resetPassword(whole());
    else if (function == QLatin1String("login"))
        delegate->loginData(whole(), reply ? task : NetRequestPtr());
    else if (function == QLatin1String("recordUnAssociatorInfoAndOpenFlow") && reply)
        delegate->recordUnAssociatorInfoAndOpenFlow(whole());
}

QString MainViewProvider::dictionaryTOjsonString(const QVariant& object)
{
    return BusinessEnvelope::dictionaryTOjsonString(object);
}

QVariant MainViewProvider::dictionaryWithJsonString(const QString& text)
{
    return BusinessEnvelope::dictionaryWithJsonString(text);
}

QString MainViewProvider::encryptUseDES(const QString& plainText, const QString& key)
{
    return BusinessEnvelope::encryptUseDES(plainText, key);
}

QString MainViewProvider::decryptUseDES(const QString& cipherText, const QString& key)
{
    return BusinessEnvelope::decryptUseDES(cipherText, key);
}

QString MainViewProvider::encryptURLWithInterParam(const QString& paramText)
{
    // The parameter text is encrypted with the shared key text, as requestBody does.
    return BusinessEnvelope::encryptUseDES(paramText, BusinessEnvelope::keyText());
}
