#include "config/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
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

// Walks the steps from the last folder of the chain (the folders that lead to it from "/", or
// the base and what leads to it is not known).
OwnerOnly::Walk walkFrom(std::vector<OwnerOnly::Folder> chain, QList<Step> steps, bool make)
{
    int links = 0;
    int retries = 0;
    QString made; // the folder this walk made last, given its mode once open
    while (!steps.isEmpty()) {
        const Step step = steps.takeFirst();
        if (step.name == QLatin1String("..")) {
            if (chain.size() > 1) {
                chain.pop_back();
            } else if (chain.back().path() != QLatin1String("/")) {
                OwnerOnly::Folder& base = chain.back();
                base = OwnerOnly::Folder(
                    ::openat(base.fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC), parentOf(base.path()));
            }
            if (!chain.back().isOpen())
                return failed(OwnerOnly::Walk::Unreachable, chain.back().path(), errno);
            continue;
        }
        const OwnerOnly::Folder& current = chain.back();
        if (auto refused = passageRefused(current))
            return std::move(*refused);
        const QString at = joined(current.path(), step.name);
        const QByteArray name = QFile::encodeName(step.name);
        struct stat info {};
        if (::fstatat(current.fd(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return failed(OwnerOnly::Walk::Unreachable, at, errno);
            if (!step.link.isEmpty())
                return failed(OwnerOnly::Walk::LinkToNothing, step.link);
            if (!make)
                return failed(OwnerOnly::Walk::Absent, at);
            if (::mkdirat(current.fd(), name.constData(), kFolderMode) == 0)
                made = at;
            else if (errno != EEXIST)
                return failed(OwnerOnly::Walk::Unreachable, at, errno);
            if (++retries > kMaxRetries)
                return failed(OwnerOnly::Walk::Unreachable, at, EAGAIN);
            steps.prepend(step); // looked at again as what is there now
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            uid_t owner = info.st_uid;
            const std::optional<QString> text = linkText(current, name, &owner);
            if (!mayBeTrusted(owner)) {
                OwnerOnly::Walk walk = failed(OwnerOnly::Walk::LinkOfAnotherUser, at);
                walk.owner = owner;
                return walk;
            }
            if (!text) {
                // No longer a link, or one too long to be a path.
                if (++retries > kMaxRetries)
                    return failed(OwnerOnly::Walk::Unreachable, at, ELOOP);
                steps.prepend(step);
                continue;
            }
            if (++links > kMaxLinks)
                return failed(OwnerOnly::Walk::Unreachable, at, ELOOP);
            if (text->startsWith(QLatin1Char('/'))) {
                chain.clear();
                chain.push_back(openRoot());
            }
            steps = stepsOf(*text, at) + steps;
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            return failed(OwnerOnly::Walk::NotAFolder, at);
        OwnerOnly::Folder next(
            ::openat(current.fd(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), at);
        if (!next.isOpen()) {
            // Changed since it was looked at (a link or a file in its place now): looked at again.
            if ((errno != ELOOP && errno != ENOTDIR && errno != ENOENT) || ++retries > kMaxRetries)
                return failed(OwnerOnly::Walk::Unreachable, at, errno);
            steps.prepend(step);
            continue;
        }
        if (made == at) {
            // The umask may have taken bits away: the mode is set on what was opened.
            const int own = ::openat(next.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat madeInfo {};
            if (own >= 0 && ::fstat(own, &madeInfo) == 0 && madeInfo.st_uid == ::geteuid())
                ::fchmod(own, kFolderMode);
            if (own >= 0)
                ::close(own);
        }
        chain.push_back(std::move(next));
    }
    OwnerOnly::Folder& last = chain.back();
    if (!last.isOpen())
        return failed(OwnerOnly::Walk::Unreachable, last.path(), errno);
    OwnerOnly::Walk walk;
    // The folder reached is opened again to be read: a descriptor opened as a place alone can
    // neither list the names nor set the mode. It stays so when it may not be read (another
    // user's), and is refused for what it is.
    const int readable = ::openat(last.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    walk.folder = readable >= 0 ? OwnerOnly::Folder(readable, last.path()) : std::move(last);
    return walk;
}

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
    return joined(where, name);
}

OwnerOnly::Folder OwnerOnly::Folder::duplicate() const
{
    return Folder(descriptor >= 0 ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1, where);
}

bool OwnerOnly::Folder::isPrivate() const
{
    struct stat info {};
    return descriptor >= 0 && ::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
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
    return walkFrom(std::move(chain), stepsOf(QDir(path).absolutePath(), QString()), make);
}

OwnerOnly::Walk OwnerOnly::openFolder(const Folder& base, const QString& relative, bool make)
{
    std::vector<Folder> chain;
    chain.push_back(base.duplicate());
    if (!chain.back().isOpen())
        return failed(Walk::Unreachable, base.filePath(relative), EBADF);
    return walkFrom(std::move(chain), stepsOf(relative, QString()), make);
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
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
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
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 07777) != kFileMode) {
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
        if ((error != EWOULDBLOCK && error != EINTR) || std::chrono::steady_clock::now() >= until) {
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
