#pragma once

#include "pay/DataSigner.h"

#include <memory>

// Signs order texts with the merchant's RSA private key: an RSA PKCS#1 v1.5 signature over the
// SHA-1 digest of the text's UTF-8 bytes, Base64-encoded and then percent-encoded. The key text is
// the Base64 of a PKCS#8 private key without its marker lines; before every signature it is written
// to the key file (owner-only) and read back from there.
class RSADataSigner : public DataSigner {
public:
    explicit RSADataSigner(const QString& privateKey);

    [[nodiscard]] QString algorithmName() const override { return QStringLiteral("RSA"); }
    // The percent-encoded Base64 signature, or a null text when the key cannot be read or is not
    // sound. The text itself is never logged.
    [[nodiscard]] QString signString(const QString& text) override;

    // The key file's text: the PKCS#8 marker line, the key's Base64 (CR and LF dropped) in lines of
    // 79 characters, the closing marker line, no final line feed.
    [[nodiscard]] static QString formatPrivateKey(const QString& privateKey);
    // Percent-encoding of the UTF-8 bytes: only letters, digits and "-._~" stay.
    [[nodiscard]] static QString urlEncodedString(const QString& text);
    // Documents/AlixPay-RSAPrivateKey.
    [[nodiscard]] static QString keyFilePath();

private:
    QString privateKey;
};

// A new signer for the merchant's private key text.
std::unique_ptr<DataSigner> orderSignerWithKey(const QString& privateKey);
