/*
 * Serves every HTTP request of the development server. handleRequest drops the leading slash and
 * sends "devserver/" paths to control(), "bus/" paths to BusDataService and "vltBusinessServer/"
 * paths to BusinessService, answering 404 otherwise. Before sending, the current fault mode, set
 * through setFault, may replace, delay or drop the answer for paths under the fault prefix. send()
 * writes the raw HTTP/1.1 response itself, with no-store caching and keep-alive.
 */
#include "DevHttpServer.h"

#include "Log.h"

#include <QHttpServerRequest>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>

#include <cmath>

namespace {

QByteArray reason(int status)
{
    // Statuses not listed get the generic reason "Status".
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

const char* faultName(DevHttpServer::Fault f)
{
    // The inverse of parseFault's table, used in log lines and control replies.
    switch (f) {
    case DevHttpServer::Fault::None: return "none";
    case DevHttpServer::Fault::Slow: return "slow";
    case DevHttpServer::Fault::Error500: return "500";
    case DevHttpServer::Fault::NotJson: return "notjson";
    case DevHttpServer::Fault::Drop: return "drop";
    }
    return "none";
}

// "http://HOST:PORT/" from the request's Host header, when it looks like a host and port.
QString baseOf(const QHttpServerRequest& request, QTcpSocket* socket)
{
    static const QRegularExpression hostPattern(
        QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"));
    const QString host = QString::fromLatin1(request.value("Host"));
    if (hostPattern.match(host).hasMatch())
        return QStringLiteral("http://%1/").arg(host);
    return QStringLiteral("http://127.0.0.1:%1/").arg(socket->localPort());
}

} // namespace

DevHttpServer::DevHttpServer(BusDataService& busData, BusinessService& business, SimClock& clock, QObject* parent)
    : QAbstractHttpServer(parent), busData(busData), business(business), clock(clock)
{
}

bool DevHttpServer::parseFault(const QString& name, Fault* f)
{
    static const QHash<QString, Fault> names{ { QStringLiteral("none"), Fault::None },
                                              { QStringLiteral("slow"), Fault::Slow },
                                              { QStringLiteral("500"), Fault::Error500 },
                                              { QStringLiteral("notjson"), Fault::NotJson },
                                              { QStringLiteral("drop"), Fault::Drop } };
    // An unknown name leaves *f unchanged and returns false.
    if (!names.contains(name))
        return false;
    *f = names.value(name);
    return true;
}

void DevHttpServer::setFault(Fault mode, int delayMs, const QString& pathPrefix)
{
    fault = mode;
    slowMs = delayMs;
    faultPrefix = pathPrefix;
    // Switching to mode none with no prefix is not logged; any other setting is.
    if (mode != Fault::None || !pathPrefix.isEmpty())
        Log::line(QStringLiteral("fault %1%2")
                      .arg(QLatin1String(faultName(mode)),
                          pathPrefix.isEmpty() ? QString() : QStringLiteral(" for ") + pathPrefix));
}

void DevHttpServer::send(QTcpSocket* socket, const Reply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    // A redirect's body is its target, so for any 3xx status the body is repeated as the Location
    // header and is still sent as content.
    if (reply.status / 100 == 3)
        head += "Location: " + reply.body + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\nConnection: keep-alive\r\n\r\n";
    socket->write(head + reply.body);
}

bool DevHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // mid(1) drops the leading slash, so the prefixes below and faultPrefix are compared without
    // it.
    const QString path = request.url().path().mid(1);
    const QUrlQuery query = request.query();
    const bool isPost = request.method() == QHttpServerRequest::Method::Post;
    const QString base = baseOf(request, socket);

    // Controls are answered before the fault switch, so a fault mode can always be turned off
    // again.
    if (path.startsWith(QLatin1String("devserver/"))) {
        send(socket, control(path.mid(10), query));
        return true;
    }

    Reply reply;
    bool handled = false;
    // mid(4) and mid(18) strip the "bus/" and "vltBusinessServer/" prefixes. The bus service also
    // receives the host name taken from base and the client's address.
    if (path.startsWith(QLatin1String("bus/")))
        handled = busData.handle(path.mid(4), isPost, query, request.body(), base, QUrl(base).host(),
            request.remoteAddress().toString(), &reply);
    else if (path.startsWith(QLatin1String("vltBusinessServer/")))
        handled = business.handle(path.mid(18), isPost, query, request.body(), base, &reply);
    if (!handled)
        reply = Reply::text("not found", 404);

    // An empty prefix applies the mode to every path; otherwise only paths that begin with it are
    // affected. The 404 for an unknown path is subject to the mode as well.
    const Fault active = faultPrefix.isEmpty() || path.startsWith(faultPrefix) ? fault : Fault::None;
    switch (active) {
    case Fault::None:
        break;
    case Fault::Error500:
        reply = Reply::html("<html><body><h1>500 Internal Server Error</h1></body></html>", 500);
        break;
    case Fault::NotJson:
        reply = Reply::html("<html><body>系统维护中，请稍后再试</body></html>", 200);
        break;
    case Fault::Drop:
        // Close without a word: the client sees the connection end before any answer.
        QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
        return true;
    case Fault::Slow: {
        // The socket may close or be deleted before the timer fires, and the QPointer and
        // connected-state check stop send from using it then. The reply is captured by value, and
        // the timer is parented to the socket.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(slowMs, socket, [guard, reply] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                send(guard, reply);
        });
        return true;
    }
    }
    send(socket, reply);
    return true;
}

void DevHttpServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    send(socket, Reply::text("not found", 404));
}

Reply DevHttpServer::control(const QString& path, const QUrlQuery& query)
{
    // FullyDecoded, so percent-escapes in values such as the path prefix arrive decoded.
    auto item = [&query](const char* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    if (path == QLatin1String("clock")) {
        bool okT = false, okSpeed = false;
        const double t = item("t").toDouble(&okT);
        const double speed = item("speed").toDouble(&okSpeed);
        // A parameter that is present must parse and lie in range; an absent one keeps its current
        // value. Example: "?speed=0" alone freezes the clock at its current time.
        if ((query.hasQueryItem(QStringLiteral("t")) && (!okT || !SimClock::validTime(t)))
            || (query.hasQueryItem(QStringLiteral("speed")) && (!okSpeed || !SimClock::validSpeed(speed))))
            return Reply::json(QJsonObject{ { QStringLiteral("error"), QStringLiteral("bad t or speed") } }, 400);
        if (okT || okSpeed)
            clock.set(okT ? t : clock.now(), okSpeed ? speed : clock.speed());
        const double now = clock.now();
        // Wraps negative times into the day too. For now = -60, fmod gives -60, adding 86400 gives
        // 86340, and the reply shows 23:59:00.
        const int ofDay = int(std::fmod(std::fmod(now, 86400.0) + 86400.0, 86400.0));
        return Reply::json(QJsonObject { { QStringLiteral("t"), now }, { QStringLiteral("speed"), clock.speed() },
            { QStringLiteral("timeOfDay"), QTime(0, 0).addSecs(ofDay).toString(QStringLiteral("HH:mm:ss")) } });
    }
    if (path == QLatin1String("fault")) {
        // Starts from the current mode, so a request that only sets delay or path keeps it. A
        // missing or negative delay keeps slowMs, and a request without path clears the prefix.
        Fault mode = fault;
        if (query.hasQueryItem(QStringLiteral("mode")) && !parseFault(item("mode"), &mode))
            return Reply::json(QJsonObject{ { QStringLiteral("error"), QStringLiteral("unknown fault mode") } }, 400);
        bool okDelay = false;
        const int delay = item("delay").toInt(&okDelay);
        setFault(mode, okDelay && delay >= 0 ? delay : slowMs, item("path"));
        return Reply::json(QJsonObject{ { QStringLiteral("mode"), QLatin1String(faultName(fault)) },
                                        { QStringLiteral("delay"), slowMs },
                                        { QStringLiteral("path"), faultPrefix } });
    }
    return Reply::json(QJsonObject{ { QStringLiteral("error"), QStringLiteral("unknown control") } }, 404);
}
