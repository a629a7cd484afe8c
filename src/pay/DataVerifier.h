#pragma once

#include <QString>

// Checks a payment service's signature of a text.
class DataVerifier {
public:
    virtual ~DataVerifier() = default;
    [[nodiscard]] virtual QString algorithmName() const = 0;
    [[nodiscard]] virtual bool verifyString(const QString& text, const QString& signString) = 0;
};
