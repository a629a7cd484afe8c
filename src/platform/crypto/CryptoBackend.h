#pragma once

#include <QByteArray>

#include <optional>

// The ciphers and signatures of the crypto module (header only, so the module needs only Qt's and
// OpenSSL's libraries). The module exports one C function, CryptoBackend::entryPoint, of type
// CreateFunction: given the interface version it was built for, it returns the module's backend,
// or nullptr when the versions differ. The backend lives as long as the process.
class CryptoBackend {
public:
    static constexpr int interfaceVersion = 2;
    static constexpr const char* entryPoint = "velto_crypto_create";
    using CreateFunction = CryptoBackend* (*)(int version);

    // What an RSA signature over a file's key came to.
    struct Signature {
        bool keyRead = false; // the file held an RSA key of the asked kind
        std::optional<QByteArray> bytes; // the signature; nothing when the key or the signing failed
    };

    virtual ~CryptoBackend() = default;

    // Makes single DES available (it lives in OpenSSL's legacy provider); whether it is. Safe to
    // call often.
    virtual bool loadProviders() = 0;
    // One pass of a block cipher with PKCS#7 padding: algorithm is an OpenSSL cipher name
    // ("DES-ECB", "DES-EDE3-CBC"), key and iv of the cipher's sizes (iv empty for ECB).
    [[nodiscard]] virtual std::optional<QByteArray> cipher(
        const char* algorithm, bool encrypt, const QByteArray& input, const QByteArray& key, const QByteArray& iv)
        = 0;
    // An RSA PKCS#1 v1.5 signature of a SHA-1 digest with the PEM private key given (as a key file
    // holds it, no pass phrase); the key is checked before it signs.
    [[nodiscard]] virtual Signature rsaSignSha1(const QByteArray& pem, const QByteArray& digest) = 0;
    // Whether signature is an RSA PKCS#1 v1.5 signature of the SHA-1 digest by the PEM public key
    // given.
    [[nodiscard]] virtual bool rsaVerifySha1(
        const QByteArray& pem, const QByteArray& digest, const QByteArray& signature)
        = 0;
};
