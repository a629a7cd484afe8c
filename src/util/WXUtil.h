#pragma once

#include <QByteArray>
#include <QString>

// Digests for password hashes and payment signatures, and one blocking HTTP send.
class WXUtil {
public:
    // MD5 of the UTF-8 bytes: 32 upper-case hexadecimal digits.
    static QString md5(const QString& text);
    // SHA-1 of the UTF-8 bytes: 40 lower-case hexadecimal digits.
    static QString sha1(const QString& text);
    // Sends one request and blocks the calling thread until the answer (5-second time-out). The
    // body is sent as UTF-8 with "Content-Type: text/xml" and "charset: UTF-8". Answers the response
    // body, or a null QByteArray when no answer came.
    static QByteArray httpSend(const QString& url, const QString& method, const QString& data);
};
