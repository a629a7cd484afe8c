#include "config/OwnerOnly.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Sets the mode of what path names (never following a link); false when it cannot be done.
bool restrict(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    const mode_t wanted = S_ISDIR(info.st_mode) ? kFolderMode : kFileMode;
    return (info.st_mode & 0777) == wanted || ::chmod(path.constData(), wanted) == 0;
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
    return restrict(QFile::encodeName(QDir::cleanPath(path)));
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

void OwnerOnly::restrictTree(const QString& root)
{
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return;
    restrict(QFile::encodeName(root));
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        restrict(QFile::encodeName(it.next()));
}
