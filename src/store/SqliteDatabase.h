#pragma once

#include "config/OwnerOnly.h"
#include "store/SqliteBackend.h"

#include <memory>

// One SQLite database file behind one handle, closed with the object.
//
// Every value goes into a statement as a bound parameter ("?"), never into its text. The file is
// created owner-only (0600, whatever the umask), and a file that exists is made so at open. A file
// SQLite cannot read as a database (damaged, not a database, not a file) fails the open with one
// log line and is left as it is.
//
// SQLite itself sits in a module, velto-sqlite.so (PluginModule), loaded at the first open so that
// starting the application never loads it. Without the module every open fails with one log line,
// as with a damaged file, and no file is made.
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens the file name in the folder held open (created when missing); true when it reads as a
    // database. An open handle stays open: a second call answers at once.
    [[nodiscard]] bool open(const OwnerOnly::Folder& folder, const QString& name);
    [[nodiscard]] bool isOpen() const { return backend != nullptr; }
    // For a store that opens its file on its first operation: opens it the first time, and after
    // a failed open tries no more, so a damaged file gives one log line rather than one per step.
    // A setup statement (CREATE TABLE IF NOT EXISTS) runs once after the open, so that the first
    // operation on a fresh file, a read too, finds the store's table. The open database, or null.
    [[nodiscard]] SqliteDatabase* openOnce(
        const OwnerOnly::Folder& folder, const QString& name, const QString& setup = QString());
    void close();

    // Runs one statement with its parameters bound in order; true when it ran to its end.
    [[nodiscard]] bool executeUpdate(const QString& sql, const QStringList& values = {});
    // Runs a query; each row maps its column names to their text (a NULL column is left out).
    // Nothing when the statement failed, also part-way through its rows.
    [[nodiscard]] std::optional<QList<QVariantMap>> executeQuery(const QString& sql, const QStringList& values = {});

    // The last error's text, for log lines.
    [[nodiscard]] QString lastErrorMessage() const;

private:
    // Set while the database is open.
    std::unique_ptr<SqliteBackend> backend;
    bool openTried = false;
};
