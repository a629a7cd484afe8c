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

// One running program per data root. The first start claims the data root (a lock held for the
// life of the process) and, once its first screen has painted, listens on a local socket in the
// data root. A later start finds the claim taken and hands its URLs over that socket (none for a
// plain start; a returning URL opened through the desktop's scheme handler runs `velto URL`),
// then ends without building a window. The running program opens the URLs through URLOpener and
// comes forward.
//
// The socket and the lock lie in the folder "instance" inside the data root, which only its owner
// can enter: where they are follows from the data root alone, whatever environment (runtime
// folder) a start sees. The running side answers every message: taken, busy (a later start tries
// again until its deadline) or refused with the reason.
// Plain AF_UNIX stream sockets watched by the event loop keep the network library out of the start.
class InstanceLink : public QObject {
    Q_OBJECT
public:
    explicit InstanceLink(const QString& dataRoot, QObject* parent = nullptr);
    ~InstanceLink() override;

    // What became of a hand-over; true when the running program took it.
    struct HandOver {
        enum Outcome { Taken, Refused, NoAnswer };
        Outcome outcome = NoAnswer;
        // Why the running program refused it, in its words.
        QString reason;
        explicit operator bool() const { return outcome == Taken; }
    };

    // The socket's path for a data root; empty when its folder "instance" is there but not an
    // owner-only folder of this user's.
    [[nodiscard]] static QString serverPath(const QString& dataRoot);
    // Hands the URLs (none: only bring the running program forward) to the program running on the
    // data root. A program that has claimed the data root but does not listen yet (it is
    // starting), or that is busy with other later starts, is waited for until the deadline.
    static HandOver sendToRunning(const QString& dataRoot, const QStringList& urls, int timeoutMs = 3000);
    // The arguments that are URLs (a scheme followed by "://"), and those that are not; Qt's own
    // options (-platform, -display...) and their values are neither.
    [[nodiscard]] static QList<QUrl> urlArguments(const QStringList& arguments);
    [[nodiscard]] static QStringList otherArguments(const QStringList& arguments);
    // Qt's own options that the application object takes out of the command line (QGuiApplication's,
    // its X11 platform's and QApplication's), without their dash; each may also be written with two.
    struct QtOptions {
        QStringList flags; // stand alone: -reverse
        QStringList withValue; // take the next argument: -platform offscreen
        QStringList withJoinedValue; // carry it after "=": -style=fusion
    };
    [[nodiscard]] static const QtOptions& qtOptions();

    // Claims the data root for this program until it ends, making its folder "instance" (0700) when
    // absent. False only when another program holds it; when no claim can be made (no owner-only
    // folder) the program runs on its own.
    bool claim();
    // Starts taking URLs from later starts. False when the socket could not be put in place.
    bool listen();
    [[nodiscard]] bool isListening() const { return listenFd >= 0; }
    // How long a later start may take to send its whole message once connected (3 s; tests
    // shorten it). Applies to the connections taken from then on.
    void setReadTimeout(int ms) { readTimeoutMs = ms; }
    // Stops listening and drops the later starts in flight; the claim stays until destruction.
    void close();

Q_SIGNALS:
    // A later start handed its URLs over (none for a plain start); they went to URLOpener.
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
    void onConnection();
    void onPeerReadable(quint64 id);
    // Sends the peer its answer line ("ok", "busy", "refused " and the reason) and drops it.
    void answer(quint64 id, const QByteArray& text);
    void drop(quint64 id);

    QString dataRoot;
    // The socket this program listens on; empty until it does.
    QString path;
    int listenFd = -1;
    int lockFd = -1;
    QSocketNotifier* listenNotifier = nullptr;
    // The socket file this program put in place, so that it removes only its own.
    dev_t boundDevice = 0;
    ino_t boundInode = 0;
    int readTimeoutMs = 3000;
    std::map<quint64, Peer> peers;
    quint64 nextPeer = 0;
};
