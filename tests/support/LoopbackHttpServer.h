#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>

#include <functional>

// A tiny HTTP/1.1 server on 127.0.0.1 (port 0) for client tests: records every request and answers
// each with what the test set, or drops the connection, or holds the answer back.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        bool drop = false; // close the connection without answering
        int delayMs = 0; // answer this much later
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    [[nodiscard]] QString baseUrl() const; // "http://127.0.0.1:PORT/"

    // The answer for every request from now on, or chosen per request.
    void setReply(const Reply& reply);
    void setReplier(std::function<Reply(const Request&)> replier);
    // Requests for target (path and query) are answered "302 Found" with location instead.
    void setRedirect(const QByteArray& target, const QByteArray& location);

    QList<Request> requests;

Q_SIGNALS:
    void requestReceived();

private:
    void onConnection();
    QTcpServer server;
    std::function<Reply(const Request&)> replier;
    QMap<QByteArray, QByteArray> redirects;
};
