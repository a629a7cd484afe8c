#include "pay/Base64.h"

QByteArray Base64::decodeString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray clean;
    clean.reserve(bytes.size());
    int padding = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\n')
            continue;
        if (c == '\r') {
            if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n') {
                ++i;
                continue;
            }
            return QByteArray();
        }
        if (c == '=') {
            if (++padding > 2)
                return QByteArray();
        } else if (padding > 0) {
            return QByteArray();
        }
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
            || c == '/' || c == '=';
        if (!alphabet)
            return QByteArray();
        clean.append(c);
    }
    const auto decoded = QByteArray::fromBase64Encoding(clean, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}
