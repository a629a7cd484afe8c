/*
 * Converts between parameter maps and the business server's encrypted envelope. Going out, a map
 * becomes JSON text, the text is DES-encrypted and Base64-encoded under the configured key, and
 * the result is wrapped in an "interParams" object. Coming back, "interResult" is decoded and
 * decrypted, and the JSON inside is accepted only if it holds "result". Each step reports failure
 * as a null string or an empty optional rather than throwing, so callers check at every stage.
 */
#include "net/BusinessEnvelope.h"

#include "config/AppConfig.h"
#include "net/DesCipher.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>

QString BusinessEnvelope::keyText()
{
    return AppConfig::text(QStringLiteral("keys/envelopeKey"));
}

QString BusinessEnvelope::dictionaryTOjsonString(const QVariant& object)
{
    const QJsonDocument document = QJsonDocument::fromVariant(object);
    if (document.isNull()) {
        qWarning().noquote() << QStringLiteral("Got an error: %1").arg(QStringLiteral("not a JSON object"));
        return QString();
    }
    // Indented output, so the JSON text that gets encrypted carries line breaks and spaces.
    return QString::fromUtf8(document.toJson(QJsonDocument::Indented));
}

QVariant BusinessEnvelope::dictionaryWithJsonString(const QString& text)
{
    // A null text gives an invalid value without logging; only a parse error logs.
    if (text.isNull())
        return QVariant();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << QStringLiteral("json解析失败：%1").arg(error.errorString());
        return QVariant();
    }
    return document.toVariant();
}

QString BusinessEnvelope::encryptUseDES(const QString& plainText, const QString& key)
{
    // A null plain text skips the cipher and is logged as a failure, while an empty one is still
    // encrypted.
    const std::optional<QByteArray> cipher
        = plainText.isNull() ? std::nullopt : DesCipher::desEcbEncrypt(plainText.toUtf8(), key.toUtf8());
    if (!cipher) {
        qWarning().noquote() << "DES加密失败";
        return QString();
    }
    return QString::fromLatin1(cipher->toBase64());
}

QString BusinessEnvelope::decryptUseDES(const QString& cipherText, const QString& key)
{
    const auto decoded
        = QByteArray::fromBase64Encoding(cipherText.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty or malformed Base64 fails before any decryption is tried.
    if (!decoded || cipherText.isEmpty())
        return QString();
    const std::optional<QByteArray> plain = DesCipher::desEcbDecrypt(*decoded, key.toUtf8());
    if (!plain)
        return QString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(*plain);
    if (utf8.hasError())
        return QString();
    // An empty plain text can decode to a null string, which callers read as failure, so it
    // becomes an empty one.
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

std::optional<QByteArray> BusinessEnvelope::requestBody(const QString& paramText, const QString& key)
{
    const QString cipherText = encryptUseDES(paramText, key);
    if (cipherText.isNull())
        return std::nullopt;
    QJsonObject body;
    body.insert(QStringLiteral("interParams"), cipherText);
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

std::optional<QVariantMap> BusinessEnvelope::readReply(const QByteArray& body, const QString& key)
{
    if (body.isEmpty())
        return std::nullopt;
    const QJsonDocument outer = QJsonDocument::fromJson(body);
    const QJsonValue interResult = outer.object().value(QStringLiteral("interResult"));
    // object() of a non-object document is empty, so reading interResult before the shape check is
    // harmless.
    if (!outer.isObject() || !interResult.isString())
        return std::nullopt;
    const QString replyText = decryptUseDES(interResult.toString(), key);
    if (replyText.isNull())
        return std::nullopt;
    const QJsonDocument reply = QJsonDocument::fromJson(replyText.toUtf8());
    if (!reply.isObject() || !reply.object().contains(QStringLiteral("result")))
        return std::nullopt;
    return reply.object().toVariantMap();
}

bool BusinessEnvelope::numberEquals(const QVariant& reply, const QString& key, qint64 value)
{
    // Only a top-level map can match; a list or scalar reply is false.
    if (reply.metaType().id() != QMetaType::QVariantMap)
        return false;
    const QVariant field = reply.toMap().value(key);
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // Compared as doubles, so a reply value of 0.0 matches value 0.
        return field.toDouble() == double(value);
    default:
        return false;
    }
}
