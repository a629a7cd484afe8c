#pragma once

#include <QString>

// Digests for password hashes and payment signatures.
class WXUtil {
public:
    // MD5 of the UTF-8 bytes: 32 upper-case hexadecimal digits.
    static QString md5(const QString& text);
    // SHA-1 of the UTF-8 bytes: 40 lower-case hexadecimal digits.
    static QString sha1(const QString& text);
};
