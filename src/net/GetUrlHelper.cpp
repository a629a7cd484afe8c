/*
 * Sends one business function call as an enveloped POST through the shared network backend and
 * hands the reply's "retData" to the caller's block. The key text and block are captured by the
 * request's callback, so nothing of the helper is read after giveMeDict returns, and the limits in
 * force at the call are copied into the request. The static helpers forward unchanged to
 * BusinessEnvelope.
 */
#include "net/GetUrlHelper.h"

#include "net/BusinessEnvelope.h"
#include "net/MainViewProvider.h"
#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"

#include <QCoreApplication>
#include <QTimer>

// Defaults are the backend's business bounds; setLimits affects only calls made after it.
GetUrlHelper::GetUrlHelper()
    : maxBytes(NetworkBackend::businessReplyMaxBytes)
    , deadlineMs(NetworkBackend::deadlineMs)
{
}

void GetUrlHelper::giveMeDict(const QVariant& params, const QString& functionName, Block block)
{
    // The same key encrypts the body and is captured to read the reply, so a reply is always read
    // with the key its request used.
    const QString key = BusinessEnvelope::keyText();
    const std::optional<QByteArray> body
        = BusinessEnvelope::requestBody(BusinessEnvelope::dictionaryTOjsonString(params), key);
    if (!body) {
        // Nothing can be sent: answered as an unreadable reply, after the call returned.
        QTimer::singleShot(0, QCoreApplication::instance(), [block] {
            if (block)
                block(QVariant());
        });
        return;
    }
    // Without the network module the exchange fails as an unanswered one does: no block.
    NetworkBackend* network = Network::backend();
    if (!network)
        return;
    NetworkBackend::Request request;
    request.method = "POST";
    request.url = QUrl(MainViewProvider::functionUrl(functionName));
    request.headers = { { "Accept", "application/json" }, { "Content-Type", "application/json; charset=utf-8" } };
    request.body = *body;
    // The transfer timeout and the overall deadline both take deadlineMs.
    request.transferTimeoutMs = deadlineMs;
    request.maxBytes = maxBytes;
    request.deadlineMs = deadlineMs;
    // The request carries the block: the helper may be gone by the time the answer is in.
    network->start(request, QCoreApplication::instance(), [block, key](const NetworkBackend::Response& response) {
        // An incomplete response ends here without the block; a complete one always calls it, with
        // nil when readReply cannot read the body.
        if (!response.complete || !block)
            return;
        const std::optional<QVariantMap> readable = BusinessEnvelope::readReply(response.body, key);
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
