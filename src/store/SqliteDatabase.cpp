#include "store/SqliteDatabase.h"

#include "config/OwnerOnly.h"
#include "platform/kit/PluginModule.h"

#include <QDebug>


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

void logOpenFailure(const QString& path, const QString& reason)
{
    qWarning().noquote() << QStringLiteral("cannot open the database %1: %2").arg(path, reason);
}

} // namespace

SqliteDatabase::~SqliteDatabase()
{
    close();
}

bool SqliteDatabase::open(const OwnerOnly::Folder& folder, const QString& name)
{
    if (backend)
        return true;
    const QString path = folder.filePath(name);
    const SqliteBackend::CreateFunction create = createFunction();
    std::unique_ptr<SqliteBackend> opening(create ? create(SqliteBackend::interfaceVersion) : nullptr);
    if (!opening) {
        logOpenFailure(path, create ? QStringLiteral("the SQLite module is of another version") : moduleError);
        return false;
    }
    // The file is made owner-only when missing, and an existing one is made so too, in its folder
    // held open; a file of another user, a link or anything else in its place is not opened.
    // SQLite opens the file and its journals relative to the folder's descriptor, and names them
    // by the folder's path, which no one but the user and root can change (OwnerOnly); once it
    // has read the file, the folder held open must still be at that path and hold the file looked
    // at here.
    const std::optional<OwnerOnly::FileId> file
        = folder.isPrivate() ? OwnerOnly::makeFile(folder, name) : std::nullopt;
    if (!file) {
        logOpenFailure(path, QStringLiteral("it is not a file of yours in a folder of yours"));
        return false;
    }
    if (!opening->open(folder.fd(), folder.path(), name)) {
        logOpenFailure(path, opening->lastErrorMessage());
        return false;
    }
    if (!folder.isAtItsPath() || OwnerOnly::idOf(folder, name) != file) {
        opening->close();
        logOpenFailure(path, QStringLiteral("another file took its place while it was opened"));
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

SqliteDatabase* SqliteDatabase::openOnce(const OwnerOnly::Folder& folder, const QString& name, const QString& setup)
{
    if (!backend && !openTried) {
        openTried = true;
        if (!open(folder, name))
            return nullptr;
        // A failure shows at the operation that follows, in its own log line.
        if (!setup.isEmpty())
            (void)executeUpdate(setup);
    }
    return backend ? this : nullptr;
}
