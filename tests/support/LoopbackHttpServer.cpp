/*
 * Serves each accepted socket from its own byte buffer. On each readyRead the new bytes are
 * appended, then the loop parses as many complete requests as the buffer holds. Each request is
 * recorded in requests and requestReceived is emitted. It is then answered with whatever the
 * current replier returns, with the status changed to 302 when a redirect is set for its target.
 * setReply wraps a fixed Reply into a replier, so the replier is the only source of answers.
 */
#include "LoopbackHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    // Without this the replier would be empty on the first request; the default answer is 200 with
    // an empty body typed as JSON.
    setReply(Reply {});
    connect(&server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
    // Port 0 lets the system pick a free port, which baseUrl reads back through serverPort.
    server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
}

void LoopbackHttpServer::setReply(const Reply& reply)
{
    replier = [reply](const Request&) { return reply; };
}

void LoopbackHttpServer::setReplier(std::function<Reply(const Request&)> newReplier)
{
    replier = std::move(newReplier);
}

void LoopbackHttpServer::setRedirect(const QByteArray& target, const QByteArray& location)
{
    redirects.insert(target, location);
}

void LoopbackHttpServer::onConnection()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        // Shared so that each run of the readyRead lambda for this socket sees the bytes the last
        // run left over, such as a request split across two reads.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Keep-alive: several requests may come one after the other on one socket.
            for (;;) {
                const int headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                Request request;
                // Lines end in CR LF; splitting on LF leaves the CR, which trimmed() then removes.
                const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (int i = 1; i < lines.size(); ++i) {
                    const int colon = lines[i].indexOf(':');
                    // colon > 0 skips lines with no header name; a header that repeats keeps its
                    // last value.
                    if (colon > 0)
                        request.headers.insert(
                            lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
                const int length = request.headers.value("content-length", "0").toInt();
                // Waits for the whole body: with headerEnd at 100 and a Content-Length of 20, the
                // buffer must hold 124 bytes.
                if (buffer->size() < headerEnd + 4 + length)
                    return;
                request.body = buffer->mid(headerEnd + 4, length);
                // Removing exactly this request leaves the start of the next one for the loop's
                // next pass.
                buffer->remove(0, headerEnd + 4 + length);
                requests.append(request);
                Q_EMIT requestReceived();

                Reply reply = replier(request);
                const QByteArray location = redirects.value(request.target);
                // A redirect overrides only the status; the replier's body and content type still
                // go out.
                if (!location.isEmpty())
                    reply.status = 302;
                // With a delay, the socket may have disconnected and been deleted before the
                // answer goes out; the QPointer makes that case send nothing.
                QPointer<QTcpSocket> guard(socket);
                auto send = [guard, reply, location] {
                    if (!guard)
                        return;
                    // Aborting closes the connection at once and discards anything unsent.
                    if (reply.drop) {
                        guard->abort();
                        return;
                    }
                    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
                    out += "Content-Type: " + reply.contentType + "\r\n";
                    if (!location.isEmpty())
                        out += "Location: " + location + "\r\n";
                    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
                    out += reply.body;
                    guard->write(out);
                };
                if (reply.delayMs > 0)
                    QTimer::singleShot(reply.delayMs, this, send);
                else
                    send();
            }
        });
    }
}
