#include "platform/kit/InstanceLink.h"

#include "config/DataRoot.h"
#include "config/OwnerOnly.h"
#include "platform/kit/URLOpener.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// One message: URLs one a line, closed by an empty line. The answer is one line: "ok", "busy" (too
// many later starts at once: try again) or "refused " and the reason.
constexpr int maxUrls = 32;
constexpr qsizetype maxLine = 16 * 1024;
constexpr int backlog = 50;
// Later starts talking to this program at once; past that a connection is served at once when its
// whole message is already there, and otherwise answered "busy" and closed, so that a flood of them
// cannot take the program's descriptors.
constexpr size_t maxPeers = 8;
// How long the link stops taking connections when the process is out of descriptors.
constexpr int outOfDescriptorsPauseMs = 100;
// How long a later start waits before it tries again after a "busy" answer.
constexpr int busyRetryMs = 20;
constexpr qsizetype maxAnswer = 512;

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

// Runs bind() or connect() with the address of the path. A path longer than an address holds (a
// data root deep in the tree) is reached through a descriptor of its folder: "/proc/self/fd/N/NAME".
int withAddress(const QByteArray& path, const std::function<int(const sockaddr*, socklen_t)>& operation)
{
    sockaddr_un address;
    if (socketAddress(path, address))
        return operation(reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int folder = ::open(path.left(slash).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return -1;
    int result = -1;
    if (socketAddress("/proc/self/fd/" + QByteArray::number(folder) + path.mid(slash), address))
        result = operation(reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    else
        errno = ENAMETOOLONG;
    const int error = errno;
    ::close(folder);
    errno = error;
    return result;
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

void pause(int ms, const QDeadlineTimer& deadline)
{
    const qint64 left = deadline.remainingTime();
    ::poll(nullptr, 0, left < 0 ? ms : int(qMin<qint64>(left, ms)));
}

// Connects to the listener, waiting until the deadline for one that is not there yet (a program
// still starting) or whose backlog is full. The connected descriptor (non-blocking), or -1.
int connectTo(const QByteArray& path, const QDeadlineTimer& deadline)
{
    for (;;) {
        // Blocking, with the deadline as its limit: a full backlog (a flood of connections) is
        // waited out in the kernel, which wakes this start as the program takes connections.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        const qint64 left = qMax<qint64>(1, deadline.remainingTime() < 0 ? 1 << 30 : deadline.remainingTime());
        const timeval limit { time_t(left / 1000), suseconds_t((left % 1000) * 1000) };
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        const int result = withAddress(path, [fd](const sockaddr* address, socklen_t size) {
            return ::connect(fd, address, size);
        });
        if (result == 0 || errno == EISCONN) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            return fd;
        }
        const int error = errno;
        closeFd(fd);
        if ((error != EAGAIN && error != EINTR && error != ENOENT && error != ECONNREFUSED) || deadline.hasExpired())
            return -1;
        if (error == ENOENT || error == ECONNREFUSED)
            pause(20, deadline);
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

// Sends the whole message; false when the peer went or the deadline passed.
bool sendAll(int fd, const QByteArray& message, const QDeadlineTimer& deadline)
{
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n >= 0) {
            sent += n;
        } else if (errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Reads the answer line; empty when none came before the peer went or the deadline passed.
QByteArray readAnswer(int fd, const QDeadlineTimer& deadline)
{
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < maxAnswer) {
        char chunk[256];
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
    const qsizetype end = answer.indexOf('\n');
    return end < 0 ? QByteArray() : answer.left(end);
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
    const int probe = streamSocket();
    if (probe < 0)
        return false;
    int result;
    do
        result = withAddress(path, [probe](const sockaddr* address, socklen_t size) {
            return ::connect(probe, address, size);
        });
    while (result != 0 && errno == EINTR);
    const bool refused = result != 0 && (errno == ECONNREFUSED || errno == ENOENT);
    closeFd(probe);
    return refused;
}

// A folder that only this user can enter: a folder (not a link) of this user's with mode 0700.
bool isPrivateFolder(const QByteArray& folder)
{
    struct stat info { };
    return ::lstat(folder.constData(), &info) == 0 && OwnerOnly::isClosedFolder(info);
}

// The data root's folder "instance", the same for every start: below the data root's canonical
// path once it exists.
QString instanceFolder(const QString& dataRoot)
{
    const QString root = QDir(dataRoot).canonicalPath();
    return (root.isEmpty() ? QDir(dataRoot).absolutePath() : root) + QStringLiteral("/instance");
}

// The data root's folder "instance", made here when the data root is there, and held open; not
// open when it is not private (a folder of this user's with mode 0700).
OwnerOnly::Folder privateInstanceFolder(const QString& dataRoot)
{
    // The program's own data root and its instance are the folders DataRoot holds open: they are
    // not walked again.
    const OwnerOnly::Folder& held = DataRoot::dataRootFolder();
    const bool own = held.isOpen() && held.path() == QDir(dataRoot).canonicalPath();
    OwnerOnly::Folder folder = own ? DataRoot::instanceFolder().duplicate()
                                   : OwnerOnly::openFolder(OwnerOnly::openFolder(dataRoot, false).folder,
                                       QStringLiteral("instance"), true)
                                         .folder;
    struct stat info { };
    if (!folder.isOpen() || ::fstat(folder.fd(), &info) != 0 || !OwnerOnly::isClosedFolder(info))
        return OwnerOnly::Folder();
    return folder;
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
// How many of the arguments from index i on are one of Qt's own options (with its value). 0 for any
// other argument.
qsizetype qtOptionLength(const QStringList& arguments, qsizetype i)
{
    const InstanceLink::QtOptions& options = InstanceLink::qtOptions();
    const QString& argument = arguments.at(i);
    if (!argument.startsWith(QLatin1Char('-')))
        return 0;
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    if (options.flags.contains(name))
        return 1;
    if (options.withValue.contains(name))
        return qMin<qsizetype>(2, arguments.size() - i);
    for (const QString& prefix : options.withJoinedValue)
        if (name.startsWith(prefix))
            return 1;
    return 0;
}

// The arguments after the program's name that are URLs, and the others, Qt's own options aside.
void splitArguments(const QStringList& arguments, QList<QUrl>* urls, QStringList* others)
{
    QUrl url;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (const qsizetype length = qtOptionLength(arguments, i)) {
            i += length - 1;
        } else if (isUrlArgument(arguments.at(i), &url)) {
            if (urls)
                urls->append(url);
        } else if (others) {
            others->append(arguments.at(i));
        }
    }
}
} // namespace

InstanceLink::InstanceLink(const QString& dataRoot, QObject* parent)
    : QObject(parent)
    , dataRoot(dataRoot)
{
}

InstanceLink::~InstanceLink()
{
    close();
    closeFd(lockFd);
}

const InstanceLink::QtOptions& InstanceLink::qtOptions()
{
    // tst_instancelink hands each to a real application object, and compares them with the options
    // Qt lists in its help.
    static const QtOptions options {
        { QStringLiteral("reverse"), QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("widgetcount"),
            QStringLiteral("testability"), QStringLiteral("qdevel") },
        { QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
            QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
            QStringLiteral("qwindowtitle"), QStringLiteral("geometry"), QStringLiteral("title"), QStringLiteral("icon"),
            QStringLiteral("display"), QStringLiteral("name"), QStringLiteral("visual"), QStringLiteral("style"),
            QStringLiteral("stylesheet"), QStringLiteral("session"), QStringLiteral("qmljsdebugger") },
        { QStringLiteral("style="), QStringLiteral("stylesheet="), QStringLiteral("qmljsdebugger=") },
    };
    return options;
}

QString InstanceLink::serverPath(const QString& dataRoot)
{
    const QString folder = instanceFolder(dataRoot);
    struct stat info { };
    const QByteArray native = QFile::encodeName(folder);
    if (::lstat(native.constData(), &info) == 0 && !isPrivateFolder(native))
        return QString();
    return folder + QStringLiteral("/velto.sock");
}

QList<QUrl> InstanceLink::urlArguments(const QStringList& arguments)
{
    QList<QUrl> urls;
    splitArguments(arguments, &urls, nullptr);
    return urls;
}

QStringList InstanceLink::otherArguments(const QStringList& arguments)
{
    QStringList others;
    splitArguments(arguments, nullptr, &others);
    return others;
}

bool InstanceLink::claim()
{
    if (lockFd >= 0)
        return true;
    const OwnerOnly::Folder folder = privateInstanceFolder(dataRoot);
    if (!folder.isOpen())
        return true;
    // Close-on-exec (as every file opened through the folder): a program started from here that
    // outlives this one must not keep the claim.
    const int fd = OwnerOnly::lockFile(folder, QStringLiteral("velto.lock"), 0);
    if (fd >= 0) {
        lockFd = fd;
        return true;
    }
    // Held by another program: the addresses go to it. Any other failure: run without the link.
    return errno != EWOULDBLOCK;
}

InstanceLink::HandOver InstanceLink::sendToRunning(const QString& dataRoot, const QStringList& urls, int timeoutMs)
{
    HandOver result;
    const QByteArray path = QFile::encodeName(serverPath(dataRoot));
    if (path.isEmpty())
        return result;
    QByteArray message;
    for (const QString& url : urls) {
        QByteArray line = url.toUtf8();
        line.replace('\n', QByteArray()).replace('\r', QByteArray());
        message += line + '\n';
    }
    message += '\n';

    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int fd = connectTo(path, deadline);
        if (fd < 0)
            return result;
        if (!peerIsThisUser(fd)) {
            closeFd(fd);
            return result;
        }
        // A refusal may come before the whole message went (a line too long): it is read all the
        // same, as the running side answers before it closes.
        (void)sendAll(fd, message, deadline);
        const QByteArray reply = readAnswer(fd, deadline);
        closeFd(fd);
        if (reply == "ok") {
            result.outcome = HandOver::Taken;
            return result;
        }
        if (reply.startsWith("refused ")) {
            result.outcome = HandOver::Refused;
            result.reason = QString::fromUtf8(reply.mid(8));
            return result;
        }
        // Busy with other later starts, or gone without a word: its turn comes until the deadline.
        if (deadline.hasExpired())
            return result;
        pause(busyRetryMs, deadline);
    }
}

bool InstanceLink::listen()
{
    if (listenFd >= 0)
        return true;
    const OwnerOnly::Folder folder = privateInstanceFolder(dataRoot);
    if (!folder.isOpen())
        return false;
    path = folder.filePath(QStringLiteral("velto.sock"));
    if (!bindInPlace()) {
        path.clear();
        return false;
    }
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
    QByteArray folder = target + ".XXXXXX";
    if (!::mkdtemp(folder.data()))
        return false;
    const QByteArray temporary = folder + "/s";
    int fd = streamSocket();
    const auto bindTo = [fd](const sockaddr* address, socklen_t size) { return ::bind(fd, address, size); };
    bool placed = false;
    if (fd >= 0 && withAddress(temporary, bindTo) == 0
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
        const quint64 id = nextPeer++;
        peers[id].fd = fd;
        // A later start sends its message as soon as it is connected, so it is mostly here already
        // and served at once, however many peers there are.
        onPeerReadable(id);
        const auto kept = peers.find(id);
        if (kept == peers.end())
            continue;
        if (peers.size() > maxPeers) {
            answer(id, "busy");
            continue;
        }
        Peer& peer = kept->second;
        peer.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(peer.notifier, &QSocketNotifier::activated, this, [this, id]() { onPeerReadable(id); });
        // A peer that says nothing, or never ends its message, is cut off.
        peer.deadline = new QTimer(this);
        peer.deadline->setSingleShot(true);
        connect(peer.deadline, &QTimer::timeout, this, [this, id]() {
            const QByteArray limit = readTimeoutMs % 1000 == 0 ? QByteArray::number(readTimeoutMs / 1000) + " s"
                                                               : QByteArray::number(readTimeoutMs) + " ms";
            answer(id, "refused the message did not end within " + limit);
        });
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
                answer(id, "ok");
                for (const QUrl& url : urls)
                    URLOpener::shared().openURL(url);
                Q_EMIT received(urls);
                return;
            }
            if (line.size() > maxLine) {
                answer(id, "refused a URL longer than 16 KiB");
                return;
            }
            if (peer.urls.size() >= maxUrls) {
                answer(id, "refused more than 32 URLs at once");
                return;
            }
            const QUrl url(QString::fromUtf8(line), QUrl::StrictMode);
            if (!url.isValid() || url.scheme().isEmpty()) {
                answer(id, "refused a line that is no URL");
                return;
            }
            peer.urls.append(url);
        }
        // Too much data: a line longer than any URL taken.
        if (peer.buffer.size() > maxLine) {
            answer(id, "refused a URL longer than 16 KiB");
            return;
        }
    }
}

void InstanceLink::answer(quint64 id, const QByteArray& text)
{
    const auto found = peers.find(id);
    if (found == peers.end())
        return;
    // The socket's buffer takes the short line at once; a peer that does not read loses it.
    const QByteArray line = text + '\n';
    ssize_t written;
    do
        written = ::send(found->second.fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
    while (written < 0 && errno == EINTR);
    drop(id);
}

void InstanceLink::drop(quint64 id)
{
    const auto found = peers.find(id);
    if (found == peers.end())
        return;
    const Peer peer = found->second;
    peers.erase(found);
    // Either may be the sender of the signal being handled: deleted once control is back in the loop.
    // A peer served as it was accepted never had them.
    if (peer.notifier) {
        peer.notifier->setEnabled(false);
        peer.notifier->deleteLater();
    }
    if (peer.deadline) {
        peer.deadline->stop();
        peer.deadline->deleteLater();
    }
    closeFd(peer.fd);
}
