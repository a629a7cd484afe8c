#pragma once

#include "pay/DataVerifier.h"

// Checks Alipay's RSA signatures: an RSA PKCS#1 v1.5 signature over the SHA-1 digest of the text's
// UTF-8 bytes, with the public key given as the Base64 of its SubjectPublicKeyInfo without marker
// lines. The key is written to Documents/AlixPay-RSAPublicKey and read back from there.
class RSADataVerifier : public DataVerifier {
public:
    explicit RSADataVerifier(const QString& publicKey);

    [[nodiscard]] QString algorithmName() const override { return QStringLiteral("RSA"); }
    // signString: the Base64 signature.
    [[nodiscard]] bool verifyString(const QString& text, const QString& signString) override;

    // The public key file's text: marker line, the key in lines of 76 characters, closing marker
    // line and a final line feed.
    [[nodiscard]] static QString formatPublicKey(const QString& publicKey);

private:
    QString publicKey;
};
