#pragma once

#include <QByteArray>
#include <optional>

// The ciphers the operator's servers speak: the business envelope (DES-ECB, PKCS#7, key = first
// 8 bytes of the key text, Base64) and the encrypted form fields of "bus/register" (3DES-CBC with
// the fixed IV "93851274", Base64). Needs OpenSSL's legacy provider for single DES (loadProviders).
class EnvelopeCipher {
public:
    // Loads OpenSSL's "legacy" and then "default" providers once; false when legacy is missing.
    static bool loadProviders();

    [[nodiscard]] static std::optional<QByteArray> desEncrypt(const QByteArray& plain, const QByteArray& keyText);
    [[nodiscard]] static std::optional<QByteArray> desDecrypt(const QByteArray& cipher, const QByteArray& keyText);
    // key: 24 bytes.
    [[nodiscard]] static std::optional<QByteArray> tripleDesDecrypt(const QByteArray& cipher, const QByteArray& key);

    // Base64 text of the DES cipher of plain; empty on failure.
    static QByteArray seal(const QByteArray& plain, const QByteArray& keyText);
    // Plain text of a Base64 DES cipher text; nothing when it is not one.
    static std::optional<QByteArray> open(const QByteArray& base64, const QByteArray& keyText);
};
