#pragma once

#include <QByteArray>
#include <QString>

// The Base64 decoder of the Alipay signing family.
class Base64 {
public:
    // Decodes standard Base64 of the text's UTF-8 bytes. Line feeds and CR LF pairs are skipped;
    // at most two "=" may close the text and nothing but line breaks may follow them. Anything
    // else gives empty data.
    [[nodiscard]] static QByteArray decodeString(const QString& text);
};
