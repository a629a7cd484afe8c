#include "config/OwnerOnly.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Sets the mode of what path names when it is of the kind and this user's (never following a link).
void restrict(const QByteArray& path, mode_t kind, mode_t wanted)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || (info.st_mode & S_IFMT) != kind || info.st_uid != ::geteuid())
        return;
    if ((info.st_mode & 07777) != wanted)
        ::chmod(path.constData(), wanted);
}

} // namespace

bool OwnerOnly::makeFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Parents made here are the application's own as well (Documents under a new data root).
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'));
    QString walked;
    for (const QString& part : parts) {
        walked += (walked.isEmpty() && part.isEmpty()) ? QStringLiteral("/") : part;
        if (!walked.endsWith(QLatin1Char('/')))
            walked += QLatin1Char('/');
        const QByteArray native = QFile::encodeName(walked);
        if (::mkdir(native.constData(), kFolderMode) != 0)
            continue;
        // The umask may have taken bits away. The mode is set on what was made, opened without
        // following a link: a link put in its place meanwhile is not followed.
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat made {};
        const bool own = ::fstat(fd, &made) == 0 && made.st_uid == ::geteuid() && ::fchmod(fd, kFolderMode) == 0;
        ::close(fd);
        if (!own)
            return false;
    }
    // What was there already keeps its mode; what is there now is looked at again.
    struct stat info {};
    return ::stat(QFile::encodeName(QDir::cleanPath(path)).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int OwnerOnly::openFile(const QString& path, int flags)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), flags | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0)
        return -1;
    // Looked at on the descriptor: what was opened, not what the path names by now.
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

std::optional<OwnerOnly::FileId> OwnerOnly::makeFile(const QString& path)
{
    const int fd = openFile(path, O_WRONLY | O_CREAT);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known)
        return std::nullopt;
    return FileId { info.st_dev, info.st_ino };
}

bool OwnerOnly::names(const QString& path, const FileId& file)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && info.st_dev == file.device && info.st_ino == file.inode;
}

void OwnerOnly::restrictFile(const QString& path)
{
    restrict(QFile::encodeName(path), S_IFREG, kFileMode);
}

void OwnerOnly::restrictOwnFolder(const QString& path, const std::function<bool(const QString& name)>& isOwn)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & 07777) == kFolderMode)
        return;
    // Only the names are read, one level: nothing inside is entered.
    DIR* folder = ::opendir(native.constData());
    if (!folder)
        return;
    bool ownOnly = true;
    bool any = false;
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        any = true;
        if (!isOwn(QFile::decodeName(entry->d_name))) {
            ownOnly = false;
            break;
        }
    }
    ::closedir(folder);
    if (any && ownOnly)
        restrict(native, S_IFDIR, kFolderMode);
}
