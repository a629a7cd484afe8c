#pragma once

#include <QByteArray>

#include <optional>

// Single DES in ECB mode and triple DES in CBC mode, both with PKCS#7 padding, on OpenSSL 3 in the
// crypto module (loaded on first use; without it every call fails). Single DES lives in OpenSSL's
// "legacy" provider, so the "legacy" and then the "default" provider are loaded once per process
// before the first use.
class DesCipher {
public:
    // Loads the two providers; answers whether single DES is available. Safe to call often.
    static bool loadProviders();

    // key: the first 8 bytes are used; a shorter key is padded with zero bytes.
    [[nodiscard]] static std::optional<QByteArray> desEcbEncrypt(const QByteArray& plain, const QByteArray& key);
    [[nodiscard]] static std::optional<QByteArray> desEcbDecrypt(const QByteArray& cipher, const QByteArray& key);
    // key: 24 bytes (three keys), iv: 8 bytes; shorter ones are padded with zero bytes.
    [[nodiscard]] static std::optional<QByteArray> tripleDesCbcEncrypt(
        const QByteArray& plain, const QByteArray& key, const QByteArray& iv);
};
