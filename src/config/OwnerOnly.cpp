#include "config/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <chrono>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
// As the kernel: a path that takes more links than this loops.
constexpr int kMaxLinks = 40;
// How often one name is looked at again when what it names changes under the walk.
constexpr int kMaxRetries = 8;

QString joined(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? folder + name : folder + QLatin1Char('/') + name;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool mayBeTrusted(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

// One name still to walk, and the link whose text it comes from (empty for the path's own names).
struct Step {
    QString name;
    QString link;
};

QList<Step> stepsOf(const QString& path, const QString& link)
{
    QList<Step> steps;
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (name != QLatin1String("."))
            steps.append({ name, link });
    return steps;
}

OwnerOnly::Folder openRoot()
{
    return OwnerOnly::Folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), QStringLiteral("/"));
}

OwnerOnly::Walk failed(OwnerOnly::Walk::Problem problem, const QString& at, int error = 0)
{
    OwnerOnly::Walk walk;
    walk.problem = problem;
    walk.at = at;
    walk.error = error;
    return walk;
}

// Why the folder may not be passed through: another user than this one and root owns it, or
// others may write it without the sticky bit (with it, as in /tmp, they cannot move or remove
// what is not theirs).
std::optional<OwnerOnly::Walk> passageRefused(const OwnerOnly::Folder& folder)
{
    struct stat info {};
    if (::fstat(folder.fd(), &info) != 0)
        return failed(OwnerOnly::Walk::Unreachable, folder.path(), errno);
    OwnerOnly::Walk::Problem problem = OwnerOnly::Walk::None;
    if (!mayBeTrusted(info.st_uid))
        problem = OwnerOnly::Walk::FolderOfAnotherUser;
    else if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX))
        problem = OwnerOnly::Walk::FolderOthersMayWrite;
    if (problem == OwnerOnly::Walk::None)
        return std::nullopt;
    OwnerOnly::Walk walk = failed(problem, folder.path());
    walk.owner = info.st_uid;
    walk.mode = info.st_mode;
    return walk;
}

// The text of the link named in the folder, read from the link that was looked at (opened, not
// followed), or nothing when it is not a link of this user's or root's.
std::optional<QString> linkText(const OwnerOnly::Folder& folder, const QByteArray& name, uid_t* owner)
{
    const int link = ::openat(folder.fd(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0)
        return std::nullopt;
    struct stat info {};
    char text[PATH_MAX];
    ssize_t size = -1;
    if (::fstat(link, &info) == 0 && S_ISLNK(info.st_mode)) {
        *owner = info.st_uid;
        if (mayBeTrusted(info.st_uid))
            size = ::readlinkat(link, "", text, sizeof(text));
    }
    ::close(link);
    if (size <= 0 || size >= ssize_t(sizeof(text)))
        return std::nullopt;
    return QFile::decodeName(QByteArray(text, size));
}

// A walk in progress: the folders that lead to where it is (from "/", or from a base whose way is
// not known), the names still to walk, and what it has spent. Each kind of step has its function;
// a step answers nothing to go on, or the walk's end.
class Walker {
public:
    Walker(std::vector<OwnerOnly::Folder> chain, QList<Step> steps, bool make)
        : chain(std::move(chain))
        , steps(std::move(steps))
        , make(make)
    {
    }

    OwnerOnly::Walk run()
    {
        while (!steps.isEmpty()) {
            const Step step = steps.takeFirst();
            if (std::optional<OwnerOnly::Walk> end = this->step(step))
                return std::move(*end);
        }
        return reached();
    }

private:
    using End = std::optional<OwnerOnly::Walk>;

    End step(const Step& step)
    {
        if (step.name == QLatin1String(".."))
            return up();
        const OwnerOnly::Folder& current = chain.back();
        if (auto refused = passageRefused(current))
            return refused;
        struct stat info {};
        const QByteArray name = QFile::encodeName(step.name);
        if (::fstatat(current.fd(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return absent(step, errno);
        if (S_ISLNK(info.st_mode))
            return link(step, info.st_uid);
        if (!S_ISDIR(info.st_mode))
            return failed(OwnerOnly::Walk::NotAFolder, at(step));
        return into(step);
    }

    // "..": back along the chain, or to the base's parent.
    End up()
    {
        const QString parent = parentOf(chain.back().path());
        if (chain.size() > 1) {
            chain.pop_back();
        } else if (chain.back().path() != QLatin1String("/")) {
            OwnerOnly::Folder& base = chain.back();
            base = OwnerOnly::Folder(::openat(base.fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC), parent);
            if (!base.isOpen())
                return failed(OwnerOnly::Walk::Unreachable, parent, errno);
        }
        return std::nullopt;
    }

    // Nothing at the name: made when the walk makes folders (then looked at again as what is there).
    End absent(const Step& step, int error)
    {
        if (error != ENOENT)
            return failed(OwnerOnly::Walk::Unreachable, at(step), error);
        if (!step.link.isEmpty())
            return failed(OwnerOnly::Walk::LinkToNothing, step.link);
        if (!make)
            return failed(OwnerOnly::Walk::Absent, at(step));
        if (::mkdirat(chain.back().fd(), QFile::encodeName(step.name).constData(), kFolderMode) == 0)
            made = at(step);
        else if (errno != EEXIST)
            return failed(OwnerOnly::Walk::Unreachable, at(step), errno);
        return again(step, EAGAIN);
    }

    // A link: followed when it is this user's or root's, its text walked in its place.
    End link(const Step& step, uid_t owner)
    {
        const QString where = at(step);
        const std::optional<QString> text = linkText(chain.back(), QFile::encodeName(step.name), &owner);
        if (!mayBeTrusted(owner)) {
            OwnerOnly::Walk walk = failed(OwnerOnly::Walk::LinkOfAnotherUser, where);
            walk.owner = owner;
            return walk;
        }
        // No longer a link, or one too long to be a path.
        if (!text)
            return again(step, ELOOP);
        if (++links > kMaxLinks)
            return failed(OwnerOnly::Walk::Unreachable, where, ELOOP);
        if (text->startsWith(QLatin1Char('/'))) {
            chain.clear();
            chain.push_back(openRoot());
        }
        steps = stepsOf(*text, where) + steps;
        return std::nullopt;
    }

    // A folder: opened (never through a link) and walked into; one this walk made gets its mode.
    End into(const Step& step)
    {
        OwnerOnly::Folder next(::openat(chain.back().fd(), QFile::encodeName(step.name).constData(),
                                   O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
            at(step));
        if (!next.isOpen()) {
            // Changed since it was looked at (a link or a file in its place now): looked at again.
            if (errno != ELOOP && errno != ENOTDIR && errno != ENOENT)
                return failed(OwnerOnly::Walk::Unreachable, at(step), errno);
            return again(step, errno);
        }
        if (made == at(step))
            restrictMade(next);
        chain.push_back(std::move(next));
        return std::nullopt;
    }

    // The umask may have taken bits away from a folder made here: the mode is set on what was opened.
    static void restrictMade(const OwnerOnly::Folder& folder)
    {
        const int own = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat info {};
        if (own >= 0 && ::fstat(own, &info) == 0 && info.st_uid == ::geteuid())
            ::fchmod(own, kFolderMode);
        if (own >= 0)
            ::close(own);
    }

    // The name is looked at again, a bounded number of times.
    End again(const Step& step, int error)
    {
        if (++retries > kMaxRetries)
            return failed(OwnerOnly::Walk::Unreachable, at(step), error);
        steps.prepend(step);
        return std::nullopt;
    }

    // The folder reached is opened again to be read: a descriptor opened as a place alone can
    // neither list the names nor set the mode. It stays so when it may not be read (another
    // user's), and is refused for what it is.
    OwnerOnly::Walk reached()
    {
        OwnerOnly::Folder& last = chain.back();
        if (!last.isOpen())
            return failed(OwnerOnly::Walk::Unreachable, QStringLiteral("/"), EBADF);
        OwnerOnly::Walk walk;
        const int readable = ::openat(last.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        walk.folder = readable >= 0 ? OwnerOnly::Folder(readable, last.path()) : std::move(last);
        return walk;
    }

    QString at(const Step& step) const { return joined(chain.back().path(), step.name); }

    std::vector<OwnerOnly::Folder> chain;
    QList<Step> steps;
    const bool make;
    int links = 0;
    int retries = 0;
    // The folder this walk made last, given its mode once open.
    QString made;
};

std::optional<OwnerOnly::FileId> idOfDescriptor(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return OwnerOnly::FileId { info.st_dev, info.st_ino };
}

} // namespace

OwnerOnly::Folder::Folder(int fd, QString path)
    : descriptor(fd)
    , where(std::move(path))
{
}

OwnerOnly::Folder::Folder(Folder&& other) noexcept
    : descriptor(std::exchange(other.descriptor, -1))
    , where(std::move(other.where))
{
}

OwnerOnly::Folder& OwnerOnly::Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = std::exchange(other.descriptor, -1);
        where = std::move(other.where);
    }
    return *this;
}

OwnerOnly::Folder::~Folder()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

QString OwnerOnly::Folder::filePath(const QString& name) const
{
    return descriptor >= 0 && !where.isEmpty() ? joined(where, name) : QString();
}

const QString& OwnerOnly::Folder::path() const
{
    static const QString none;
    return descriptor >= 0 ? where : none;
}

OwnerOnly::Folder OwnerOnly::Folder::duplicate() const
{
    return Folder(descriptor >= 0 ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1, where);
}

bool OwnerOnly::Folder::isPrivate() const
{
    struct stat info {};
    return descriptor >= 0 && ::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode) && isOwnersAlone(info);
}

bool OwnerOnly::Folder::isAtItsPath() const
{
    struct stat named {};
    const std::optional<FileId> held = descriptor >= 0 ? idOfDescriptor(descriptor) : std::nullopt;
    return held && ::stat(QFile::encodeName(where).constData(), &named) == 0
        && *held == FileId { named.st_dev, named.st_ino };
}

OwnerOnly::Walk OwnerOnly::openFolder(const QString& path, bool make)
{
    if (path.isEmpty())
        return failed(Walk::Unreachable, path, ENOENT);
    std::vector<Folder> chain;
    chain.push_back(openRoot());
    // A relative path starts from the working folder, whose path is walked as any other.
    return Walker(std::move(chain), stepsOf(QDir(path).absolutePath(), QString()), make).run();
}

OwnerOnly::Walk OwnerOnly::openFolder(const Folder& base, const QString& relative, bool make)
{
    std::vector<Folder> chain;
    chain.push_back(base.duplicate());
    if (!chain.back().isOpen())
        return failed(Walk::Unreachable, base.filePath(relative), EBADF);
    return Walker(std::move(chain), stepsOf(relative, QString()), make).run();
}

int OwnerOnly::openFile(const Folder& folder, const QString& name, int flags)
{
    if (!folder.isOpen()) {
        errno = EBADF;
        return -1;
    }
    // Never waiting: a FIFO or a device in the file's place answers the open at once (and is
    // refused below); a plain file ignores the flag.
    const int fd = ::openat(folder.fd(), QFile::encodeName(name).constData(),
        flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, kFileMode);
    if (fd < 0)
        return -1;
    // Looked at on the descriptor: what was opened, not what the name names by now.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !isOwnFile(info)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    if ((info.st_mode & 07777) != kFileMode && ::fchmod(fd, kFileMode) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int OwnerOnly::writeFile(const Folder& folder, const QString& name, const QByteArray& bytes)
{
    if (!folder.isOpen())
        return EBADF;
    const QByteArray target = QFile::encodeName(name);
    // Only a plain file of this user's is replaced: anything else at the name (a FIFO, a link,
    // another user's file) is left as it is.
    struct stat there {};
    if (::fstatat(folder.fd(), target.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !isOwnFile(there))
        return EPERM;
    // A fresh name beside it, made exclusively: no one else has it open.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = target + '.' + QByteArray::number(quint64(::getpid()) * 1000003u + quint64(::random()), 36);
        fd = ::openat(folder.fd(), temporary.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, kFileMode);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = ::fchmod(fd, kFileMode) == 0 ? 0 : errno;
    for (qsizetype written = 0; error == 0 && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            written += n;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::renameat(folder.fd(), temporary.constData(), folder.fd(), target.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlinkat(folder.fd(), temporary.constData(), 0);
    return error;
}

std::optional<QByteArray> OwnerOnly::readFile(const Folder& folder, const QString& name, qint64 limit)
{
    const int fd = openFile(folder, name, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    QByteArray content;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || content.size() + n > limit) {
            ::close(fd);
            if (n != 0)
                return std::nullopt;
            return content;
        }
        content.append(buffer, n);
    }
}

std::optional<OwnerOnly::FileId> OwnerOnly::makeFile(const Folder& folder, const QString& name)
{
    const int fd = openFile(folder, name, O_WRONLY | O_CREAT);
    if (fd < 0)
        return std::nullopt;
    const std::optional<FileId> id = idOfDescriptor(fd);
    ::close(fd);
    return id;
}

std::optional<OwnerOnly::FileId> OwnerOnly::idOf(const Folder& folder, const QString& name)
{
    struct stat info {};
    if (!folder.isOpen()
        || ::fstatat(folder.fd(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileId { info.st_dev, info.st_ino };
}

void OwnerOnly::restrictFile(const Folder& folder, const QString& name)
{
    if (!folder.isOpen())
        return;
    // Opened as a place, not for reading or writing: nothing is waited for and no link followed.
    const int fd = ::openat(folder.fd(), QFile::encodeName(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && isOwnFile(info) && (info.st_mode & 07777) != kFileMode) {
        // The mode of the file held open, through its descriptor's name.
        ::chmod(("/proc/self/fd/" + QByteArray::number(fd)).constData(), kFileMode);
    }
    ::close(fd);
}

void OwnerOnly::restrictOwnFolder(const Folder& folder, const std::function<bool(const QString& name)>& isOwn)
{
    struct stat info {};
    if (!folder.isOpen() || ::fstat(folder.fd(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid() || (info.st_mode & 07777) == kFolderMode)
        return;
    const QStringList entries = names(folder);
    if (entries.isEmpty())
        return;
    for (const QString& name : entries)
        if (!isOwn(name))
            return;
    ::fchmod(folder.fd(), kFolderMode);
}

bool OwnerOnly::holdsOpen(const Folder& folder, const QString& name)
{
    struct stat info {};
    return folder.isOpen()
        && ::fstatat(folder.fd(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

int OwnerOnly::lockFile(const Folder& folder, const QString& name, int waitMs)
{
    const int fd = openFile(folder, name, O_RDWR | O_CREAT);
    if (fd < 0)
        return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
            ::close(fd);
            errno = error;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int OwnerOnly::roomError(const Folder& folder, qint64 bytes)
{
    if (!folder.isOpen())
        return EBADF;
    const int fd = ::openat(folder.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return errno;
    const int error = ::posix_fallocate(fd, 0, std::max<qint64>(bytes, 1));
    ::close(fd);
    return error;
}

QStringList OwnerOnly::names(const Folder& folder)
{
    QStringList entries;
    if (!folder.isOpen())
        return entries;
    // A descriptor of its own: the listing moves it.
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!listing) {
        if (fd >= 0)
            ::close(fd);
        return entries;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(listing);
    return entries;
}
