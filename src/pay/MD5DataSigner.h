#pragma once

#include "pay/DataSigner.h"

// The MD5 signer of the Alipay signing family. It signs nothing: every signature is the empty text.
class MD5DataSigner : public DataSigner {
public:
    [[nodiscard]] QString algorithmName() const override { return QStringLiteral("MD5"); }
    [[nodiscard]] QString signString(const QString& text) override;
};
