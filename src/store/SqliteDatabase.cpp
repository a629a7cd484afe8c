#include "store/SqliteDatabase.h"

#include "platform/kit/PluginModule.h"

#include <QDebug>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The module's create function, resolved once for the process (nullptr, with the reason in
// moduleError, when the module is missing or of another version).
QString moduleError;

SqliteBackend::CreateFunction createFunction()
{
    static const SqliteBackend::CreateFunction create = [] {
        static PluginModule module(PluginModule::pathOf(QStringLiteral("velto-sqlite.so")));
        const auto function = module.entry<SqliteBackend>();
        if (!function)
            moduleError = QStringLiteral("no SQLite module (%1)").arg(module.errorString());
        return function;
    }();
    return create;
}

// Creates the file owner-only when it is missing, so no other user can ever read it, and makes an
// existing file owner-only too. Only a file: a folder or anything else in its place keeps its mode
// (and fails the open).
void makeOwnerOnly(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    struct stat info {};
    if (::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode))
        ::chmod(native.constData(), 0600);
}

void logOpenFailure(const QString& path, const QString& reason)
{
    qWarning().noquote() << QStringLiteral("cannot open the database %1: %2").arg(path, reason);
}

} // namespace

SqliteDatabase::~SqliteDatabase()
{
    close();
}

bool SqliteDatabase::open(const QString& path)
{
    if (backend)
        return true;
    const SqliteBackend::CreateFunction create = createFunction();
    std::unique_ptr<SqliteBackend> opening(create ? create(SqliteBackend::interfaceVersion) : nullptr);
    if (!opening) {
        logOpenFailure(path, create ? QStringLiteral("the SQLite module is of another version") : moduleError);
        return false;
    }
    makeOwnerOnly(path);
    if (!opening->open(path)) {
        logOpenFailure(path, opening->lastErrorMessage());
        return false;
    }
    backend = std::move(opening);
    return true;
}

void SqliteDatabase::close()
{
    if (backend)
        backend->close();
    backend.reset();
}

bool SqliteDatabase::executeUpdate(const QString& sql, const QStringList& values)
{
    return backend && backend->executeUpdate(sql, values);
}

std::optional<QList<QVariantMap>> SqliteDatabase::executeQuery(const QString& sql, const QStringList& values)
{
    if (!backend)
        return std::nullopt;
    return backend->executeQuery(sql, values);
}

QString SqliteDatabase::lastErrorMessage() const
{
    return backend ? backend->lastErrorMessage() : QString();
}

SqliteDatabase* SqliteDatabase::openOnce(const QString& path, const QString& setup)
{
    if (!backend && !openTried) {
        openTried = true;
        if (!open(path))
            return nullptr;
        // A failure shows at the operation that follows, in its own log line.
        if (!setup.isEmpty())
            (void)executeUpdate(setup);
    }
    return backend ? this : nullptr;
}
