/*
 * Fakes the business and bus-data servers on one loopback HTTP server. The replier routes by
 * target. A target under the interface prefix names a function whose stored reply is encrypted
 * into an envelope, and any other target is looked up as a bus-data path. calls, functions and
 * busRequests read back the requests the HTTP server keeps.
 */
#include "EnvelopeServer.h"

#include "net/BusinessEnvelope.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QByteArray interfacePrefix = "/vltBusinessServer/project/interfaces/Interface4Client/";

// "<prefix>login.json" gives "login"; the 5 removed bytes are ".json". Any other target gives a
// null string, which the replier uses to pick out bus-data requests.
QString functionOf(const QByteArray& target)
{
    if (!target.startsWith(interfacePrefix) || !target.endsWith(".json"))
        return QString();
    return QString::fromUtf8(target.mid(interfacePrefix.size(), target.size() - interfacePrefix.size() - 5));
}
} // namespace

EnvelopeServer::EnvelopeServer()
{
    http.setReplier([this](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply;
        const QString function = functionOf(request.target);
        if (function.isNull()) {
            // Drops the leading slash and any query, so "/bus/feed?x=1" becomes "bus/feed"; a path
            // with no answer set gets {"status":200}.
            const QString path = QString::fromUtf8(request.target.mid(1)).section(QLatin1Char('?'), 0, 0);
            if (busAnswers.contains(path))
                return busAnswers.value(path);
            reply.body = "{\"status\":200}";
            return reply;
        }
        // A stored null text marks a drop; a function never set falls back to {"result":1}.
        if (answers.contains(function) && answers.value(function).isNull()) {
            reply.drop = true;
            return reply;
        }
        reply.body = envelope(answers.value(function, QByteArray("{\"result\":1}")));
        return reply;
    });
}

QByteArray EnvelopeServer::iniText() const
{
    return "[servers]\nbusDataBase=" + baseUrl().toUtf8() + "\nbusinessBase=" + baseUrl().toUtf8() + "\n";
}

void EnvelopeServer::setAnswer(const QString& function, const QByteArray& replyJson)
{
    // A null text is stored as an empty one, so only dropAnswer stores the null value that makes
    // the replier drop the call.
    answers.insert(function, replyJson.isNull() ? QByteArray("") : replyJson);
}

void EnvelopeServer::dropAnswer(const QString& function)
{
    answers.insert(function, QByteArray());
}

void EnvelopeServer::setBusAnswer(const QString& path, const LoopbackHttpServer::Reply& reply)
{
    busAnswers.insert(path, reply);
}

QList<QVariantMap> EnvelopeServer::calls(const QString& function) const
{
    QList<QVariantMap> list;
    for (const auto& request : http.requests) {
        if (functionOf(request.target) != function)
            continue;
        // Each call's parameters travel as DES-encrypted JSON text in interParams. They are
        // decrypted with the shared key and parsed into a map.
        const QString cipher
            = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("interParams")).toString();
        list.append(BusinessEnvelope::dictionaryWithJsonString(
            BusinessEnvelope::decryptUseDES(cipher, BusinessEnvelope::keyText()))
                        .toMap());
    }
    return list;
}

QStringList EnvelopeServer::functions() const
{
    QStringList names;
    for (const auto& request : http.requests) {
        const QString function = functionOf(request.target);
        // Only these six names are kept, in the order the requests arrived.
        static const QStringList accountFunctions { QStringLiteral("automaticLogin"), QStringLiteral("login"),
            QStringLiteral("sendVerifyCode"), QStringLiteral("validVerifyCode"), QStringLiteral("register"),
            QStringLiteral("resetPassword") };
        if (accountFunctions.contains(function))
            names.append(function);
    }
    return names;
}

QList<LoopbackHttpServer::Request> EnvelopeServer::busRequests(const QString& path) const
{
    QList<LoopbackHttpServer::Request> list;
    // Matches by prefix on the target without its leading slash, so targets with query strings or
    // longer paths count too.
    for (const auto& request : http.requests)
        if (request.target.mid(1).startsWith(path.toUtf8()))
            list.append(request);
    return list;
}

QByteArray EnvelopeServer::envelope(const QByteArray& replyJson)
{
    return "{\"interResult\":\""
        + BusinessEnvelope::encryptUseDES(QString::fromUtf8(replyJson), BusinessEnvelope::keyText()).toLatin1() + "\"}";
}
