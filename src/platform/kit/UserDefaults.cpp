#include "platform/kit/UserDefaults.h"

#include "config/AppConfig.h"
#include "config/OwnerOnly.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long an edit waits for another program's edit of the same file (each holds the lock for a
// read and a write of a small file).
constexpr int kEditLockWaitMs = 3000;

std::unique_ptr<UserDefaults>& sharedSlot()
{
    static std::unique_ptr<UserDefaults> shared;
    return shared;
}
} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<UserDefaults>(AppConfig::dataRootFolder(), QStringLiteral("UserDefaults.ini"));
    return *slot;
}

void UserDefaults::resetStandardUserDefaults()
{
    sharedSlot().reset();
}

UserDefaults::UserDefaults(const QString& filePath)
    : UserDefaults(
        OwnerOnly::openFolder(QFileInfo(filePath).absolutePath(), false).folder, QFileInfo(filePath).fileName())
{
}

UserDefaults::UserDefaults(const OwnerOnly::Folder& folder, const QString& fileName)
    : folder(folder.duplicate())
    , fileName(fileName)
    , filePath(this->folder.filePath(fileName))
{
    // The file holds the device id, the favourites and the logged-in phone number: owner-only
    // from the start, and QSettings keeps the mode when it rewrites the file.
    (void)OwnerOnly::makeFile(folder, fileName);
    reopen();
    // QSettings parses a section when one of its keys is first asked for: parse them all now, so
    // that a damaged file shows here rather than as a failed write later.
    (void)settings->allKeys();
    if (!reportStatus())
        reopen();
}

void UserDefaults::reopen()
{
    // Objects over one file share Qt's copy of its content and pending changes, so nothing
    // written to the old object is lost; the new one is made before the old one goes.
    // Qt opens the file by its name and waits in open(): what would hold it there is never handed
    // to it, and the values are kept in memory only.
    const bool held = holdsOpen();
    settings = std::make_unique<QSettings>(held ? QString() : filePath, QSettings::IniFormat);
    if (held && !std::exchange(accessReported, true))
        qWarning().noquote() << QStringLiteral("cannot read or write the user defaults %1").arg(filePath);
}

bool UserDefaults::reportStatus()
{
    switch (settings->status()) {
    case QSettings::NoError:
        return true;
    case QSettings::FormatError:
        if (!std::exchange(damageReported, true))
            qWarning().noquote()
                << QStringLiteral("damaged user defaults %1: the lines that cannot be read are dropped "
                                  "at the next write")
                       .arg(filePath);
        return false;
    case QSettings::AccessError:
        if (!std::exchange(accessReported, true))
            qWarning().noquote() << QStringLiteral("cannot read or write the user defaults %1").arg(filePath);
        return false;
    }
    return false;
}

bool UserDefaults::mayWrite()
{
    // QSettings writes a new file beside the old one and renames it into place, with the old
    // file's mode, by the folder's path: when that path no longer names the folder held open (a
    // folder of another user put in the data root's place), or over a file of his, the values
    // would be his to read.
    bool safe = folder.isPrivate() && folder.isAtItsPath() && !holdsOpen();
    struct stat info {};
    if (safe && ::fstatat(folder.fd(), QFile::encodeName(fileName).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        safe = info.st_uid == ::geteuid();
    else if (safe)
        safe = errno == ENOENT;
    if (!safe && !std::exchange(unsafeReported, true))
        qWarning().noquote() << QStringLiteral("not writing the user defaults %1: the file or its folder is no "
                                               "longer yours alone")
                                    .arg(filePath);
    return safe;
}

bool UserDefaults::holdsOpen() const
{
    // Qt's INI reader and writer open the file, and take their lock file beside it, by name.
    return OwnerOnly::holdsOpen(folder, fileName) || OwnerOnly::holdsOpen(folder, fileName + QStringLiteral(".lock"));
}

QString UserDefaults::writeFailure() const
{
    // Qt's writer does not say why a write failed: the folder is asked whether it can take the
    // file now, by reserving as much room as the file and its new copy need.
    struct stat info {};
    const qint64 size
        = ::fstatat(folder.fd(), QFile::encodeName(fileName).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        ? qint64(info.st_size)
        : 0;
    const int error = OwnerOnly::roomError(folder, size + 4096);
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("the file cannot be written");
}

bool UserDefaults::contains(const QString& key) const
{
    return settings->contains(key);
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    return settings->value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    if (!settings->contains(key))
        return QString();
    const QString text = settings->value(key).toString();
    return text.isNull() ? QStringLiteral("") : text;
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return settings->value(key, false).toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return settings->value(key, 0).toLongLong();
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    return settings->value(key).toByteArray();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    // Storing nothing removes the key, as storing nil does.
    if (!mayWrite())
        return;
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isNull()))
        settings->remove(key);
    else
        settings->setValue(key, value);
}

void UserDefaults::setBool(bool value, const QString& key)
{
    if (mayWrite())
        settings->setValue(key, value);
}

void UserDefaults::setInteger(qint64 value, const QString& key)
{
    if (mayWrite())
        settings->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    if (mayWrite())
        settings->remove(key);
}

bool UserDefaults::synchronize()
{
    if (!mayWrite())
        return false;
    if (settings->status() == QSettings::NoError)
        settings->sync();
    else
        reopen(); // retries the write that failed, with a status of its own
    if (settings->status() == QSettings::FormatError) {
        // Another program left the file damaged: QSettings kept what it could read and wrote the
        // pending changes over it all the same; a fresh object shows whether that write went.
        reportStatus();
        reopen();
    }
    return reportStatus();
}

UserDefaults::Edit UserDefaults::editObject(const QString& key, const Change& change)
{
    // Programs on one data root take turns: each reads the file and writes its change before the
    // next one reads. QSettings' own lock is held for one write, not from a read to the write after it.
    // The lock is the file's flock, taken on a descriptor of the folder held open: it goes with
    // its holder, and nothing is written into the lock file.
    const int lock = OwnerOnly::lockFile(folder, fileName + QStringLiteral(".edit-lock"), kEditLockWaitMs);
    if (lock < 0) {
        qWarning().noquote() << QStringLiteral("cannot change the user defaults %1: %2")
                                    .arg(filePath,
                                        errno == EWOULDBLOCK
                                            ? QStringLiteral("another program keeps them locked")
                                            : QStringLiteral("cannot take the lock file (%1)")
                                                  .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return Edit::NotWritten;
    }
    const auto unlock = qScopeGuard([lock] { ::close(lock); });
    synchronize();
    const QVariant stored = objectForKey(key);
    const std::optional<QVariant> value = change(stored);
    if (!value)
        return Edit::Unchanged;
    setObject(*value, key);
    if (synchronize())
        return Edit::Written;
    // Not written: the file keeps what it held, and so does this object, so that what the screens
    // read is what is saved (and a later write does not save the change the rider was told was
    // lost).
    qWarning().noquote() << QStringLiteral("cannot change the user defaults %1: %2").arg(filePath, writeFailure());
    setObject(stored, key);
    return Edit::NotWritten;
}