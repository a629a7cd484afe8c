#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractSocket;
class QUrl;

// The connections of one thread's exchanges, by server (scheme, host and port). A connection whose
// answer left it open and clean is kept for the next request to its server; at most six are open
// to one server at a time, and a request beyond that waits for one of them. A kept connection that
// its server closes, that receives anything, or that stays unused for 30 seconds is closed.
class HttpConnections : public QObject {
public:
    static constexpr int perServer = 6;
    // Given a connection: a kept one (reused) that is open, or a new one that is connecting.
    using Ready = std::function<void(QAbstractSocket* socket, bool reused)>;

    // Calls ready once a connection to the address's server is free for waiter: at once, or when
    // one is handed back. A waiter that goes away first is forgotten.
    void acquire(const QUrl& url, QObject* waiter, Ready ready);
    // Forgets waiter's place in the queue.
    void cancel(QObject* waiter);
    // Hands back a connection got from acquire, its user's signal connections already undone: kept
    // for its server when keep is true, otherwise closed at once.
    void release(QAbstractSocket* socket, bool keep);

private:
    struct Waiting {
        QPointer<QObject> waiter;
        Ready ready;
    };
    struct Server {
        QString host;
        quint16 port = 0;
        bool encrypted = false;
        int inUse = 0;
        QList<QAbstractSocket*> idle;
        QList<Waiting> waiting;
    };

    QAbstractSocket* connectTo(const QString& key);
    void keep(const QString& key, QAbstractSocket* socket);
    void drop(QAbstractSocket* socket);
    void serveWaiting(const QString& key);

    QHash<QString, Server> servers;
};
