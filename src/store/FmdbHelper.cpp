/*
 * Each operation asks db() for the handle, which opens Documents/user.sqlite at most once and runs
 * the same CREATE TABLE IF NOT EXISTS right after, so even a first read on a fresh file finds the
 * table. When db() gives null the operation returns at once: insert answers false, the query an
 * empty list, the others do nothing. Statements name the table and columns through the constants
 * below, and every value goes in as a bound parameter in the order of its placeholders. Writes
 * other than insert only log their outcome.
 */
#include "store/FmdbHelper.h"

#include "config/AppConfig.h"

#include <QDebug>

namespace {
// The store's file in the data root's Documents.
const QString fileName = QStringLiteral("user.sqlite");
const QString table = QStringLiteral("user_msg");
const QString phonenum = QStringLiteral("phonenum");
const QString password = QStringLiteral("password");
const QString timeColumn = QStringLiteral("time");

// Used twice, as the setup statement of openOnce and by creatPersonTable; IF NOT EXISTS makes the
// second run leave an existing table and its rows alone.
QString createTable()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS '%1' ('%2' TEXT PRIMARY KEY, '%3' TEXT, '%4' TEXT)")
        .arg(table, phonenum, password, timeColumn);
}
} // namespace

FmdbHelper::FmdbHelper() = default;
FmdbHelper::~FmdbHelper() = default;

QString FmdbHelper::databasePath()
{
    return AppConfig::documentsFolder().filePath(fileName);
}

SqliteDatabase* FmdbHelper::db()
{
    return database.openOnce(AppConfig::documentsFolder(), fileName, createTable());
}

void FmdbHelper::creatPersonTable()
{
    SqliteDatabase* handle = db();
    if (!handle)
        return;
    if (handle->executeUpdate(createTable()))
        qInfo("创表成功");
    else
        qInfo("创表失败");
}

bool FmdbHelper::insert(const QVariantMap& account)
{
    SqliteDatabase* handle = db();
    if (!handle)
        return false;
    const QString sql = QStringLiteral("INSERT INTO '%1' ('%2', '%3', '%4') VALUES (?, ?, ?)")
                            .arg(table, phonenum, password, timeColumn);
    return handle->executeUpdate(sql,
        { account.value(phonenum).toString(), account.value(password).toString(),
            account.value(timeColumn).toString() });
}

void FmdbHelper::update(const QVariantMap& account)
{
    SqliteDatabase* handle = db();
    if (!handle)
        return;
    // The bound values must follow the placeholders: time, then password, then the phone number of
    // the WHERE clause.
    const QString sql
        = QStringLiteral("UPDATE '%1' SET %2 = ?, %3 = ? WHERE %4 = ?").arg(table, timeColumn, password, phonenum);
    if (handle->executeUpdate(sql,
            { account.value(timeColumn).toString(), account.value(password).toString(),
                account.value(phonenum).toString() }))
        qInfo("success to update db table");
    else
        qInfo("error when update db table");
}

void FmdbHelper::update1(const QVariantMap& account)
{
    SqliteDatabase* handle = db();
    if (!handle)
        return;
    const QString sql = QStringLiteral("UPDATE '%1' SET %2 = ? WHERE %3 = ?").arg(table, timeColumn, phonenum);
    if (handle->executeUpdate(sql, { account.value(timeColumn).toString(), account.value(phonenum).toString() }))
        qInfo("success to update db table");
    else
        qInfo("error when update db table");
}

void FmdbHelper::delete1(const QString& phoneNumber)
{
    SqliteDatabase* handle = db();
    if (!handle)
        return;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, phonenum);
    if (handle->executeUpdate(sql, { phoneNumber }))
        qInfo("success to delete db table");
    else
        qInfo("error when delete db table");
}

QList<QVariantMap> FmdbHelper::chaxunzhanghao()
{
    SqliteDatabase* handle = db();
    if (!handle)
        return {};
    const auto rows = handle->executeQuery(QStringLiteral("SELECT * FROM %1").arg(table));
    // A failed query and a table with no rows both give an empty list; only the log line tells
    // them apart.
    if (!rows) {
        qWarning().noquote() << QStringLiteral("cannot read %1: %2").arg(table, handle->lastErrorMessage());
        return {};
    }
    QList<QVariantMap> accounts;
    for (const QVariantMap& row : *rows) {
        QVariantMap account;
        // Only the three known columns are copied, and a column the backend left out as NULL stays
        // out of the map, so a caller cannot count on every key being there.
        for (const QString& key : { phonenum, password, timeColumn })
            if (row.contains(key))
                account.insert(key, row.value(key));
        accounts.append(account);
    }
    return accounts;
}
