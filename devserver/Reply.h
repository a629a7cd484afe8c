#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

// One HTTP answer of velto-devserver. A redirect (3xx) carries the address it points to as its
// body, which is also sent as its Location.
struct Reply {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;

    static Reply json(const QJsonObject& object, int status = 200)
    {
        return Reply{ status, "application/json; charset=utf-8", QJsonDocument(object).toJson(QJsonDocument::Compact) };
    }
    static Reply html(const QByteArray& page, int status = 200)
    {
        return Reply{ status, "text/html; charset=utf-8", page };
    }
    static Reply text(const QByteArray& message, int status)
    {
        return Reply{ status, "text/plain; charset=utf-8", message };
    }
    static Reply redirect(const QByteArray& location)
    {
        return Reply{ 302, "text/plain; charset=utf-8", location };
    }
};
