#pragma once

#include <QString>

// Text helpers: the MD5 digest and percent-encoding of a text.
class MExtens {
public:
    // MD5 of the UTF-8 bytes: 32 upper-case hexadecimal digits (as WXUtil::md5).
    static QString MD5(const QString& text);
    // Percent-encodes the UTF-8 bytes: letters, digits and "-._~" stay, every other byte becomes
    // "%" and two upper-case hexadecimal digits.
    static QString URLEncoding(const QString& text);
};
