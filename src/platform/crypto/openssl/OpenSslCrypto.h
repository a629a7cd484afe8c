/*
 * Declares the OpenSSL 3 implementation of each CryptoBackend operation; velto_crypto_create hands
 * out one static instance of it.
 */
#pragma once

#include "platform/crypto/CryptoBackend.h"

// The crypto module's backend on OpenSSL 3.
class OpenSslCrypto : public CryptoBackend {
public:
    bool loadProviders() override;
    [[nodiscard]] std::optional<QByteArray> cipher(const char* algorithm, bool encrypt, const QByteArray& input,
        const QByteArray& key, const QByteArray& iv) override;
    [[nodiscard]] Signature rsaSignSha1(const QByteArray& pem, const QByteArray& digest) override;
    [[nodiscard]] bool rsaVerifySha1(
        const QByteArray& pem, const QByteArray& digest, const QByteArray& signature) override;
};
