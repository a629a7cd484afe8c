#include "net/GetUrlHelper.h"

#include "net/BusinessEnvelope.h"
#include "net/MainViewProvider.h"
#include "net/Provider.h"
#include "net/ReplyGuard.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

GetUrlHelper::GetUrlHelper()
    : maxBytes(ReplyGuard::businessReplyMaxBytes)
    , deadlineMs(ReplyGuard::deadlineMs)
{
}

void GetUrlHelper::giveMeDict(const QVariant& params, const QString& functionName, Block block)
{
    const QString key = BusinessEnvelope::keyText();
    const std::optional<QByteArray> body
        = BusinessEnvelope::requestBody(BusinessEnvelope::dictionaryTOjsonString(params), key);
    if (!body) {
        // Nothing can be sent: answered as an unreadable reply, after the call returned.
        QTimer::singleShot(0, Provider::sharedManager(), [block] {
            if (block)
                block(QVariant());
        });
        return;
    }
    QNetworkRequest request(QUrl(MainViewProvider::functionUrl(functionName)));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    request.setTransferTimeout(deadlineMs);
    QNetworkReply* reply = Provider::sharedManager()->post(request, *body);
    ReplyGuard::guard(reply, maxBytes, deadlineMs);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, block, key] {
        reply->deleteLater();
        const bool completed = !ReplyGuard::limitPassed(reply)
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (!completed || !block)
            return;
        const std::optional<QVariantMap> readable = BusinessEnvelope::readReply(reply->readAll(), key);
        block(readable ? readable->value(QStringLiteral("retData")) : QVariant());
    });
}

QString GetUrlHelper::dictionaryTOjsonString(const QVariant& object)
{
    return BusinessEnvelope::dictionaryTOjsonString(object);
}

QVariant GetUrlHelper::dictionaryWithJsonString(const QString& text)
{
    return BusinessEnvelope::dictionaryWithJsonString(text);
}

QString GetUrlHelper::encryptUseDES(const QString& plainText, const QString& key)
{
    return BusinessEnvelope::encryptUseDES(plainText, key);
}

QString GetUrlHelper::decryptUseDES(const QString& cipherText, const QString& key)
{
    return BusinessEnvelope::decryptUseDES(cipherText, key);
}
