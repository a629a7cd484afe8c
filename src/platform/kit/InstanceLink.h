#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

// One running program per data root: a later start that was given URLs (a returning URL opened
// through the desktop's scheme handler runs `velto URL`) hands them to the running program over a
// local socket keyed to the data root, and ends. The running program opens them through
// URLOpener. The socket lies in the user's runtime folder and only its owner may connect.
//
// Plain AF_UNIX stream sockets watched by the event loop: the link is up before the first paint,
// and it keeps the network library out of the start.
class InstanceLink : public QObject {
    Q_OBJECT
public:
    explicit InstanceLink(const QString& dataRoot, QObject* parent = nullptr);
    ~InstanceLink() override;

    // The socket's path for a data root.
    [[nodiscard]] static QString serverPath(const QString& dataRoot);
    // Hands the URLs to the program running on the data root; true once it has taken them.
    static bool sendToRunning(const QString& dataRoot, const QStringList& urls, int timeoutMs = 3000);
    // The arguments that are URLs (a scheme followed by "://").
    [[nodiscard]] static QList<QUrl> urlArguments(const QStringList& arguments);

    // Starts taking URLs from later starts. False when another program already takes them.
    bool listen();
    [[nodiscard]] bool isListening() const { return listenFd >= 0; }

Q_SIGNALS:
    // URLs from a later start were handed to URLOpener.
    void received(const QList<QUrl>& urls);

private:
    // One later start talking to this program.
    struct Peer {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
        QTimer* deadline = nullptr;
        QByteArray buffer;
        QList<QUrl> urls;
    };

    bool bindInPlace();
    void close();
    void onConnection();
    void onPeerReadable(quint64 id);
    void drop(quint64 id);

    QString path;
    int listenFd = -1;
    QSocketNotifier* listenNotifier = nullptr;
    // The socket file this program put in place, so that it removes only its own.
    dev_t boundDevice = 0;
    ino_t boundInode = 0;
    std::map<quint64, Peer> peers;
    quint64 nextPeer = 0;
};
