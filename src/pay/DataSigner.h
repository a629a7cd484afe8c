#pragma once

#include <QString>

// Signs a text for a payment service; the signature's form is the signer's.
class DataSigner {
public:
    virtual ~DataSigner() = default;
    [[nodiscard]] virtual QString algorithmName() const = 0;
    // The signature, or a null text when the text cannot be signed.
    [[nodiscard]] virtual QString signString(const QString& text) = 0;
};
