#pragma once

#include "store/SqliteBackend.h"

struct sqlite3;

// A database of the SQLite module: one libsqlite3 handle, closed with the object.
class SqliteConnection : public SqliteBackend {
public:
    SqliteConnection() = default;
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    bool open(int folderFd, const QString& folderPath, const QString& name) override;
    bool executeUpdate(const QString& sql, const QStringList& values) override;
    std::optional<QList<QVariantMap>> executeQuery(const QString& sql, const QStringList& values) override;
    QString lastErrorMessage() const override;
    void close() override;

private:
    sqlite3* handle = nullptr;
    // The folder's descriptor, lent to SQLite's file opens while the database is open (-1 when
    // not).
    int folder = -1;
    // The failed open's message, once its handle is gone.
    QString openError;
};
