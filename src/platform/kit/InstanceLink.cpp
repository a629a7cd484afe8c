#include "platform/kit/InstanceLink.h"

#include "platform/kit/URLOpener.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// One message: URLs one a line, closed by an empty line; the answer is "ok\n".
constexpr int maxUrls = 32;
constexpr qsizetype maxLine = 16 * 1024;
constexpr int readTimeoutMs = 3000;
constexpr int backlog = 50;
// Later starts talking to this program at once; past that a connection is closed as it comes, so
// that a flood of them cannot take the program's descriptors.
constexpr size_t maxPeers = 8;
// How long the link stops taking connections when the process is out of descriptors.
constexpr int outOfDescriptorsPauseMs = 100;

// Fills a socket address for a path; false when the path does not fit.
bool socketAddress(const QByteArray& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

int streamSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

void closeFd(int fd)
{
    // Linux releases the descriptor even when close() is interrupted: never retry it.
    if (fd >= 0)
        ::close(fd);
}

// Waits until the socket is ready for the events or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry { fd, events, 0 };
        const qint64 left = deadline.remainingTime();
        const int result = ::poll(&entry, 1, left < 0 ? -1 : int(qMin<qint64>(left, 1 << 30)));
        if (result > 0)
            return true;
        if (result == 0 || errno != EINTR)
            return false;
    }
}

// Connects to the listener, waiting until the deadline for one that is not there yet (a program
// still starting) or whose backlog is full. The connected descriptor, or -1.
int connectTo(const sockaddr_un& address, const QDeadlineTimer& deadline)
{
    for (;;) {
        const int fd = streamSocket();
        if (fd < 0)
            return -1;
        int result;
        do
            result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        while (result != 0 && errno == EINTR);
        if (result == 0 || errno == EISCONN)
            return fd;
        const int error = errno;
        closeFd(fd);
        if ((error != EAGAIN && error != ENOENT && error != ECONNREFUSED) || deadline.hasExpired())
            return -1;
        const qint64 left = deadline.remainingTime();
        ::poll(nullptr, 0, left < 0 ? 20 : int(qMin<qint64>(left, 20)));
    }
}

// Only a program of this user takes the URLs: the folder is private, and the listener's user is
// checked all the same.
bool peerIsThisUser(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

// True when the file at the path is this user's socket and nothing answers on it: the program
// that made it ended without removing it.
bool isStale(const QByteArray& path)
{
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    sockaddr_un address;
    if (!socketAddress(path, address))
        return false;
    const int probe = streamSocket();
    if (probe < 0)
        return false;
    int result;
    do
        result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    while (result != 0 && errno == EINTR);
    const bool refused = result != 0 && (errno == ECONNREFUSED || errno == ENOENT);
    closeFd(probe);
    return refused;
}

// A folder that only this user can enter: a folder (not a link) of this user's with mode 0700.
bool isPrivateFolder(const QByteArray& folder)
{
    struct stat info { };
    return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 0777) == 0700;
}

// The data root as the same text for every start: its canonical path once it exists.
QString canonicalRoot(const QString& dataRoot)
{
    const QString root = QDir(dataRoot).canonicalPath();
    return root.isEmpty() ? QDir(dataRoot).absolutePath() : root;
}

// The data root's own folder "instance", made here; empty when it is not private.
QString instanceFolder(const QString& root)
{
    const QByteArray folder = QFile::encodeName(root + QStringLiteral("/instance"));
    ::mkdir(folder.constData(), 0700);
    return isPrivateFolder(folder) ? QFile::decodeName(folder) : QString();
}

// "velto-" and 16 hex digits of the SHA-1 of the data root, ".sock": in the runtime folder when
// it is private, else in the data root's folder. Anywhere else another user could be there first.
QString socketPath(const QString& root)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString folder = runtime.startsWith('/') && isPrivateFolder(runtime) ? QFile::decodeName(runtime)
                                                                               : instanceFolder(root);
    if (folder.isEmpty())
        return QString();
    const QByteArray key = QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/velto-") + QString::fromLatin1(key) + QStringLiteral(".sock");
}

// True for an argument that is a URL (a scheme followed by "://", valid as a whole), given back.
bool isUrlArgument(const QString& argument, QUrl* url)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!scheme.match(argument).hasMatch())
        return false;
    *url = QUrl(argument, QUrl::StrictMode);
    return url->isValid();
}
} // namespace

InstanceLink::InstanceLink(const QString& dataRoot, QObject* parent)
    : QObject(parent)
    , path(serverPath(dataRoot))
{
    // The lock lies in the data root whatever the runtime folder: starts that see different
    // environments (a desktop session, a remote shell) still find each other's claim.
    const QString folder = instanceFolder(canonicalRoot(dataRoot));
    if (!folder.isEmpty())
        lockPath = folder + QStringLiteral("/velto.lock");
}

InstanceLink::~InstanceLink()
{
    close();
    closeFd(lockFd);
}

QString InstanceLink::serverPath(const QString& dataRoot)
{
    return socketPath(canonicalRoot(dataRoot));
}

QList<QUrl> InstanceLink::urlArguments(const QStringList& arguments)
{
    QList<QUrl> urls;
    QUrl url;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (isUrlArgument(arguments.at(i), &url))
            urls.append(url);
    return urls;
}

QStringList InstanceLink::otherArguments(const QStringList& arguments)
{
    QStringList others;
    QUrl url;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!isUrlArgument(arguments.at(i), &url))
            others.append(arguments.at(i));
    return others;
}

bool InstanceLink::claim()
{
    if (lockFd >= 0 || lockPath.isEmpty())
        return true;
    // Close-on-exec: a program started from here that outlives this one must not keep the claim.
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        lockFd = fd;
        return true;
    }
    const bool held = errno == EWOULDBLOCK;
    closeFd(fd);
    return !held;
}

bool InstanceLink::sendToRunning(const QString& dataRoot, const QStringList& urls, int timeoutMs)
{
    sockaddr_un address;
    if (!socketAddress(QFile::encodeName(serverPath(dataRoot)), address))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    const int fd = connectTo(address, deadline);
    if (fd < 0)
        return false;
    const auto fail = [fd]() {
        closeFd(fd);
        return false;
    };
    if (!peerIsThisUser(fd))
        return fail();

    QByteArray message;
    for (const QString& url : urls) {
        QByteArray line = url.toUtf8();
        line.replace('\n', QByteArray()).replace('\r', QByteArray());
        message += line + '\n';
    }
    message += '\n';
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n >= 0) {
            sent += n;
        } else if (errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return fail();
        } else if (errno != EINTR) {
            return fail();
        }
    }

    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < 64) {
        char chunk[64];
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            answer.append(chunk, n);
        } else if (n == 0) {
            break;
        } else if (errno == EAGAIN) {
            if (!waitFor(fd, POLLIN, deadline))
                break;
        } else if (errno != EINTR) {
            break;
        }
    }
    closeFd(fd);
    return answer.startsWith("ok\n");
}

bool InstanceLink::listen()
{
    if (listenFd >= 0)
        return true;
    if (!bindInPlace())
        return false;
    listenNotifier = new QSocketNotifier(listenFd, QSocketNotifier::Read, this);
    connect(listenNotifier, &QSocketNotifier::activated, this, &InstanceLink::onConnection);
    return true;
}

// The socket is bound in a private folder beside its path and given its mode there, then linked
// into place: it is never reachable with wider rights, and link() fails where rename() would
// silently replace the socket of a program that still runs.
bool InstanceLink::bindInPlace()
{
    const QByteArray target = QFile::encodeName(path);
    sockaddr_un targetAddress;
    if (!socketAddress(target, targetAddress))
        return false;
    QByteArray folder = target + ".XXXXXX";
    if (!::mkdtemp(folder.data()))
        return false;
    const QByteArray temporary = folder + "/s";
    sockaddr_un address;
    int fd = -1;
    bool placed = false;
    if (socketAddress(temporary, address) && (fd = streamSocket()) >= 0
        && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
        && ::chmod(temporary.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, backlog) == 0) {
        struct stat info { };
        if (::lstat(temporary.constData(), &info) == 0) {
            boundDevice = info.st_dev;
            boundInode = info.st_ino;
            // A socket left by a program that died is removed once, and the link tried again.
            for (int attempt = 0; attempt < 2 && !placed; ++attempt) {
                if (::link(temporary.constData(), target.constData()) == 0)
                    placed = true;
                else if (errno != EEXIST || attempt > 0 || !isStale(target))
                    break;
                else
                    ::unlink(target.constData());
            }
        }
    }
    ::unlink(temporary.constData());
    ::rmdir(folder.constData());
    if (!placed) {
        closeFd(fd);
        boundDevice = 0;
        boundInode = 0;
        return false;
    }
    listenFd = fd;
    return true;
}

void InstanceLink::close()
{
    while (!peers.empty())
        drop(peers.begin()->first);
    if (listenFd < 0)
        return;
    delete listenNotifier;
    listenNotifier = nullptr;
    closeFd(listenFd);
    listenFd = -1;
    // Another program may have taken the path over since: its socket stays.
    const QByteArray target = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(target.constData(), &info) == 0 && info.st_dev == boundDevice && info.st_ino == boundInode)
        ::unlink(target.constData());
}

void InstanceLink::onConnection()
{
    // A backlog's worth at most, then back to the loop: a flood of connections cannot hold it.
    for (int taken = 0; taken < backlog; ++taken) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays pending and would wake the loop again at once.
                listenNotifier->setEnabled(false);
                QTimer::singleShot(outOfDescriptorsPauseMs, this, [this]() {
                    if (listenNotifier)
                        listenNotifier->setEnabled(true);
                });
            }
            return;
        }
        if (peers.size() >= maxPeers) {
            closeFd(fd);
            continue;
        }
        const quint64 id = nextPeer++;
        Peer& peer = peers[id];
        peer.fd = fd;
        peer.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(peer.notifier, &QSocketNotifier::activated, this, [this, id]() { onPeerReadable(id); });
        // A peer that says nothing, or never ends its message, is dropped.
        peer.deadline = new QTimer(this);
        peer.deadline->setSingleShot(true);
        connect(peer.deadline, &QTimer::timeout, this, [this, id]() { drop(id); });
        peer.deadline->start(readTimeoutMs);
    }
}

void InstanceLink::onPeerReadable(quint64 id)
{
    const auto found = peers.find(id);
    if (found == peers.end())
        return;
    Peer& peer = found->second;
    for (;;) {
        char chunk[4096];
        const ssize_t n = ::recv(peer.fd, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0) {
            // Gone before the closing empty line: nothing it sent is opened.
            drop(id);
            return;
        }
        peer.buffer.append(chunk, n);
        qsizetype end;
        while ((end = peer.buffer.indexOf('\n')) >= 0) {
            const QByteArray line = peer.buffer.left(end);
            peer.buffer.remove(0, end + 1);
            if (line.isEmpty()) {
                const QList<QUrl> urls = peer.urls;
                ssize_t written;
                do
                    written = ::send(peer.fd, "ok\n", 3, MSG_NOSIGNAL);
                while (written < 0 && errno == EINTR);
                drop(id);
                for (const QUrl& url : urls)
                    URLOpener::shared().openURL(url);
                Q_EMIT received(urls);
                return;
            }
            const QUrl url(QString::fromUtf8(line), QUrl::StrictMode);
            if (line.size() > maxLine || peer.urls.size() >= maxUrls || !url.isValid() || url.scheme().isEmpty()) {
                drop(id);
                return;
            }
            peer.urls.append(url);
        }
        // Too much data: a line longer than any URL taken.
        if (peer.buffer.size() > maxLine) {
            drop(id);
            return;
        }
    }
}

void InstanceLink::drop(quint64 id)
{
    const auto found = peers.find(id);
    if (found == peers.end())
        return;
    const Peer peer = found->second;
    peers.erase(found);
    // Either may be the sender of the signal being handled: deleted once control is back in the loop.
    peer.notifier->setEnabled(false);
    peer.notifier->deleteLater();
    peer.deadline->stop();
    peer.deadline->deleteLater();
    closeFd(peer.fd);
}
