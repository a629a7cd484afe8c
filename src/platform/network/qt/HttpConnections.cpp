/*
 * Pools the sockets of one thread's exchanges by server, keyed by scheme, host and port. acquire
 * queues a waiter under that key and calls serveWaiting, which gives the waiter an idle kept
 * socket, or a new connecting one while fewer than perServer are in use, or otherwise leaves it
 * queued. release lowers inUse, parks the socket as idle under keep's watch or drops it, then
 * serves the queue again, so a slot that is handed back goes straight to the next waiter. A socket
 * leads back to its Server through a dynamic property that holds the key.
 */
#include "HttpConnections.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// Socket property holding the server key, so release can find the Server entry from the socket
// alone.
constexpr char keyProperty[] = "veltoServer";
// Object name of the idle timer a kept socket owns; serveWaiting finds it by this name and deletes
// it on reuse.
constexpr char keptTimer[] = "veltoKept";
constexpr int keptMs = 30000;
// How much a socket reads ahead of its exchange: each read event hands over at most this much, so
// a server that sends without pause never keeps the thread from its other events.
constexpr qint64 readAheadBytes = 64 * 1024;

} // namespace

void HttpConnections::acquire(const QUrl& url, QObject* waiter, Ready ready)
{
    const bool encrypted = url.scheme() == QLatin1String("https");
    const quint16 port = quint16(url.port(encrypted ? 443 : 80));
    const QString host = url.host(QUrl::FullyEncoded);
    // The prefix keeps http and https to one host and port apart; for example, https on the
    // default port gives "s " + host + " 443".
    const QString key = (encrypted ? QStringLiteral("s ") : QStringLiteral("p ")) + host + ' ' + QString::number(port);
    // operator[] creates the entry on first use; host, port and encrypted are rewritten each time
    // with the values the key already encodes.
    Server& server = servers[key];
    server.host = host;
    server.port = port;
    server.encrypted = encrypted;
    server.waiting.append({ waiter, std::move(ready) });
    // May call ready at once, still inside acquire.
    serveWaiting(key);
}

void HttpConnections::cancel(QObject* waiter)
{
    // Searches every server's queue because the waiter's server is not recorded; a socket already
    // handed to the waiter is not affected.
    for (Server& server : servers)
        server.waiting.removeIf([waiter](const Waiting& waiting) { return waiting.waiter == waiter; });
}

void HttpConnections::release(QAbstractSocket* socket, bool keep)
{
    const QString key = socket->property(keyProperty).toString();
    auto server = servers.find(key);
    // A socket without the property yields an empty key, which no entry has, so nothing is counted
    // or released.
    if (server == servers.end())
        return;
    --server->inUse;
    // Kept only when still connected with nothing unread; leftover bytes would be taken for the
    // start of the next answer.
    if (keep && socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
        this->keep(key, socket);
    else
        drop(socket);
    serveWaiting(key);
}

void HttpConnections::serveWaiting(const QString& key)
{
    auto server = servers.find(key);
    while (server != servers.end() && !server->waiting.isEmpty()) {
        const Waiting next = server->waiting.takeFirst();
        // The QPointer became null because the waiter was destroyed while queued; its turn is
        // skipped.
        if (!next.waiter)
            continue;
        QAbstractSocket* socket = nullptr;
        bool reused = false;
        if (!server->idle.isEmpty()) {
            socket = server->idle.takeLast();
            // Undoes keep's watchers and deletes its timer, so forget cannot close the socket
            // while it is in use.
            socket->disconnect(this);
            delete socket->findChild<QTimer*>(QLatin1String(keptTimer), Qt::FindDirectChildrenOnly);
            reused = true;
        } else if (server->inUse < perServer) {
            socket = connectTo(key);
        } else {
            // All perServer connections are busy, so the waiter goes back to the head of the queue
            // and keeps its place until the next release.
            server->waiting.prepend(next);
            return;
        }
        ++server->inUse;
        next.ready(socket, reused);
        // ready may call acquire or release again, and an insertion can rehash the QHash and
        // invalidate the iterator.
        server = servers.find(key); // ready may have started or ended exchanges
    }
}

// The socket is a child of this and comes back still connecting; the caller waits for connected or
// encrypted.
QAbstractSocket* HttpConnections::connectTo(const QString& key)
{
    const Server& server = servers[key];
    QAbstractSocket* socket = nullptr;
    if (server.encrypted) {
        auto* tls = new QSslSocket(this);
        socket = tls;
        tls->setReadBufferSize(readAheadBytes);
        tls->connectToHostEncrypted(server.host, server.port);
    } else {
        socket = new QTcpSocket(this);
        socket->setReadBufferSize(readAheadBytes);
        socket->connectToHost(server.host, server.port);
    }
    socket->setProperty(keyProperty, key);
    return socket;
}

void HttpConnections::keep(const QString& key, QAbstractSocket* socket)
{
    // Each of the three signals and the timer run forget. The timer is a child of the socket, so
    // it is deleted along with it.
    servers[key].idle.append(socket);
    // Closed by the server, or sent something nobody asked for: no longer fit for a request.
    const auto forget = [this, socket] {
        for (Server& server : servers)
            server.idle.removeAll(socket);
        drop(socket);
    };
    connect(socket, &QAbstractSocket::disconnected, this, forget);
    connect(socket, &QAbstractSocket::readyRead, this, forget);
    connect(socket, &QAbstractSocket::errorOccurred, this, forget);
    auto* unused = new QTimer(socket);
    unused->setObjectName(QLatin1String(keptTimer));
    unused->setSingleShot(true);
    connect(unused, &QTimer::timeout, this, forget);
    unused->start(keptMs);
}

void HttpConnections::drop(QAbstractSocket* socket)
{
    // Slots of this are disconnected first, so signals raised while aborting do not run forget
    // again; deleteLater is used because the caller may be inside one of the socket's signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
