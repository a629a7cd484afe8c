#include "config/OwnerOnly.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Sets the mode of what path names when it is of the kind (never following a link).
void restrict(const QByteArray& path, mode_t kind, mode_t wanted)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || (info.st_mode & S_IFMT) != kind)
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
        if (::mkdir(native.constData(), kFolderMode) == 0)
            ::chmod(native.constData(), kFolderMode); // the umask may have taken bits away
    }
    // What was there already keeps its mode; only what was made here is restricted above.
    struct stat info {};
    return ::stat(QFile::encodeName(QDir::cleanPath(path)).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool OwnerOnly::makeFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0)
        return false;
    const bool done = ::fchmod(fd, kFileMode) == 0;
    ::close(fd);
    return done;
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
