/*
 * Writes a file through a temporary sibling made by mkstemp and renames it over the target,
 * removing the temporary after any failed step.
 */
#include "util/PrivateFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PrivateFile::writeAtomically(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    // mkstemp opens with O_EXCL and mode 0600: nobody else can have the file open or read it.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    qsizetype written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        // An interrupted write is retried; a failed or zero-byte write ends the loop with ok
        // false.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += n;
    }
    ok = ok && ::fsync(fd) == 0;
    // The descriptor is closed whatever happened before, and fsync before it puts the bytes on
    // disk before rename exposes them.
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}
