/*
 * Reads permission bits with lstat and walks a folder tree to list each entry whose mode is not
 * owner-only.
 */
#include "FileModes.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

int FileModes::mode(const QString& path)
{
    struct stat info {};
    // lstat reports a link's own mode, not its target's; any failure gives -1.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

QStringList FileModes::notOwnerOnly(const QString& root)
{
    QStringList wrong;
    const auto check = [&wrong](const QString& path) {
        const QFileInfo info(path);
        // Symbolic links are not checked.
        if (info.isSymLink())
            return;
        const int expected = info.isDir() ? 0700 : 0600;
        const int actual = mode(path);
        // The mode is printed in octal with four digits: 420 gives "0644".
        if (actual != expected)
            wrong << QStringLiteral("%1 %2").arg(path).arg(actual, 4, 8, QLatin1Char('0'));
    };
    check(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.next());
    return wrong;
}
