#pragma once

#include <QByteArray>
#include <QString>

// The one blocking HTTP exchange of the application (the payment component's prepay request).
class BlockingRequest {
public:
    // Sends one request and blocks the calling thread until the answer (5-second time-out). The
    // body is sent as UTF-8 with "Content-Type: text/xml" and "charset: UTF-8". Answers the response
    // body, or a null QByteArray when no answer came.
    static QByteArray httpSend(const QString& url, const QString& method, const QString& data);
};
