#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The business server's envelope, bytes in and bytes out, no network.
//
// Request body: {"interParams": Base64 of the DES-ECB (PKCS#7) cipher of the parameters' JSON text};
// answer: {"interResult": the same encoding of a JSON object with "result", "rltMsg", "retData"}.
// The key is the first 8 bytes of the key text, a setting ("keys/envelopeKey").
class BusinessEnvelope {
public:
    [[nodiscard]] static QString keyText();

    // Object -> pretty-printed JSON text; a null text when the value is not an object or a list.
    [[nodiscard]] static QString dictionaryTOjsonString(const QVariant& object);
    // JSON text -> object or list; invalid for a null text or text that is not JSON.
    [[nodiscard]] static QVariant dictionaryWithJsonString(const QString& text);

    // Text -> Base64 of its cipher; a null text on failure (logged "DES加密失败").
    [[nodiscard]] static QString encryptUseDES(const QString& plainText, const QString& key);
    // Base64 text -> plain text; a null text on any failure (bad Base64, padding, UTF-8).
    [[nodiscard]] static QString decryptUseDES(const QString& cipherText, const QString& key);

    // The request body for a parameter text; nothing when the text is null or cannot be encrypted.
    [[nodiscard]] static std::optional<QByteArray> requestBody(const QString& paramText, const QString& key);
    // The reply object R of an answer body; nothing unless every step succeeds and R holds "result".
    [[nodiscard]] static std::optional<QVariantMap> readReply(const QByteArray& body, const QString& key);
    // True when the reply is an object whose key holds a JSON number equal to value; the same digits
    // written as text, a boolean, or nothing at all are not.
    [[nodiscard]] static bool numberEquals(const QVariant& reply, const QString& key, qint64 value);
};
