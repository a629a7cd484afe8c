#include "SqliteConnection.h"

#include <QFile>

#include <sqlite3.h>

#include <memory>

namespace {

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

Statement prepare(sqlite3* db, const QString& sql, const QStringList& values)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    Statement statement(raw);
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray value = values.at(i).toUtf8();
        if (sqlite3_bind_text(raw, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            return nullptr;
    }
    return statement;
}

} // namespace

SqliteConnection::~SqliteConnection()
{
    close();
}

bool SqliteConnection::open(const QString& path)
{
    close();
    openError.clear();
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (opened != SQLITE_OK) {
        openError = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
        sqlite3_close(db);
        return false;
    }
    // SQLite reads the file only at the first statement: a file that is not a database shows here.
    sqlite3_stmt* probe = nullptr;
    int checked = sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &probe, nullptr);
    if (checked == SQLITE_OK)
        checked = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (checked != SQLITE_ROW) {
        openError = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    handle = db;
    return true;
}

void SqliteConnection::close()
{
    if (handle)
        sqlite3_close(handle);
    handle = nullptr;
}

bool SqliteConnection::executeUpdate(const QString& sql, const QStringList& values)
{
    if (!handle)
        return false;
    Statement statement = prepare(handle, sql, values);
    if (!statement)
        return false;
    int step = sqlite3_step(statement.get());
    while (step == SQLITE_ROW)
        step = sqlite3_step(statement.get());
    return step == SQLITE_DONE;
}

std::optional<QList<QVariantMap>> SqliteConnection::executeQuery(const QString& sql, const QStringList& values)
{
    if (!handle)
        return std::nullopt;
    Statement statement = prepare(handle, sql, values);
    if (!statement)
        return std::nullopt;
    QList<QVariantMap> rows;
    const int columns = sqlite3_column_count(statement.get());
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        QVariantMap row;
        for (int column = 0; column < columns; ++column) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
            if (!text)
                continue;
            const int size = sqlite3_column_bytes(statement.get(), column);
            row.insert(QString::fromUtf8(sqlite3_column_name(statement.get(), column)),
                QString::fromUtf8(text, size));
        }
        rows.append(row);
    }
    if (step != SQLITE_DONE)
        return std::nullopt;
    return rows;
}

QString SqliteConnection::lastErrorMessage() const
{
    return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : openError;
}

extern "C" Q_DECL_EXPORT SqliteBackend* velto_sqlite_create(int version)
{
    if (version != SqliteBackend::interfaceVersion)
        return nullptr;
    return new SqliteConnection();
}
