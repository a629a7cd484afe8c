#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One open SQLite database of the SQLite module (header only, so the module needs only Qt's
// libraries besides SQLite). The module exports one C function, SqliteBackend::entryPoint, of type
// CreateFunction: given the interface version it was built for, it returns a new closed database,
// or nullptr when the versions differ. The caller owns it.
class SqliteBackend {
public:
    static constexpr int interfaceVersion = 2;
    static constexpr const char* entryPoint = "velto_sqlite_create";
    using CreateFunction = SqliteBackend* (*)(int version);

    virtual ~SqliteBackend() = default;

    // Opens the file name in the folder held open by folderFd, read-write (created when missing),
    // and reads it once: true when it reads as a database. SQLite names the file by folderPath
    // (the folder's path, no link on it) and NAME, and derives its journal's names from it
    // (NAME-journal, -wal, -shm); every file SQLite opens in that folder is opened relative to the
    // descriptor, never through a link and never waiting, and used only when the descriptor it
    // gave is a plain file of this user's (a FIFO in a journal's place answers at once and is
    // refused). On failure lastErrorMessage() says why and nothing stays open.
    virtual bool open(int folderFd, const QString& folderPath, const QString& name) = 0;
    // Runs one statement with the values bound in order to its "?" parameters; true when it ran to
    // its end.
    virtual bool executeUpdate(const QString& sql, const QStringList& values) = 0;
    // Runs a query; each row maps its column names to their text (a NULL column is left out).
    // Nothing when the statement failed, also part-way through its rows.
    virtual std::optional<QList<QVariantMap>> executeQuery(const QString& sql, const QStringList& values) = 0;
    // The last error's text (of the failed open too).
    virtual QString lastErrorMessage() const = 0;
    // Closes the database; it may be opened again.
    virtual void close() = 0;
};
