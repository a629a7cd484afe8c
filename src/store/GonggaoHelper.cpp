/*
 * Keeps the set of opened bulletin ids in Documents/gonggao.sqlite: db() opens the file once and
 * creates the table right after, insertGonggaoId adds an id with the fixed value "yes", and
 * selectGonggaoId reads the ids back. Without a handle both return at once, the read with an empty
 * list.
 */
#include "store/GonggaoHelper.h"

#include "config/AppConfig.h"

#include <QDebug>

namespace {
// The store's file in the data root's Documents.
const QString fileName = QStringLiteral("gonggao.sqlite");
const QString table = QStringLiteral("gonggao_msg");
const QString gonggaoIdColumn = QStringLiteral("gonggao_id");
const QString kanguo = QStringLiteral("kanguo");

QString createTable()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS '%1' ('%2' TEXT PRIMARY KEY, '%3' TEXT)")
        .arg(table, gonggaoIdColumn, kanguo);
}
} // namespace

GonggaoHelper::GonggaoHelper() = default;
GonggaoHelper::~GonggaoHelper() = default;

QString GonggaoHelper::databasePath()
{
    return AppConfig::documentsFolder().filePath(fileName);
}

SqliteDatabase* GonggaoHelper::db()
{
    return database.openOnce(AppConfig::documentsFolder(), fileName, createTable());
}

void GonggaoHelper::creatGonggaoTable()
{
    SqliteDatabase* handle = db();
    if (!handle)
        return;
    if (handle->executeUpdate(createTable()))
        qInfo("创表成功");
    else
        qInfo("创表失败");
}

void GonggaoHelper::insertGonggaoId(const QString& gonggaoId)
{
    // Checked before db(), so an overlong id never opens the file; with maxIdLength 64, a
    // 65-character id is logged and dropped.
    if (gonggaoId.size() > maxIdLength) {
        qWarning("bulletin id of %lld characters (at most %lld are kept): the bulletin is not marked read",
            static_cast<long long>(gonggaoId.size()), static_cast<long long>(maxIdLength));
        return;
    }
    SqliteDatabase* handle = db();
    if (!handle)
        return;
    const QString sql
        = QStringLiteral("INSERT INTO '%1' ('%2', '%3') VALUES (?, ?)").arg(table, gonggaoIdColumn, kanguo);
    // A second insert of the same id fails on the primary key and only logs the error, so the
    // existing row stays as it was.
    if (handle->executeUpdate(sql, { gonggaoId, QStringLiteral("yes") }))
        qInfo("success to insert db table");
    else
        qInfo("error when insert db table");
}

QStringList GonggaoHelper::selectGonggaoId()
{
    SqliteDatabase* handle = db();
    if (!handle)
        return {};
    const auto rows = handle->executeQuery(QStringLiteral("SELECT * FROM %1").arg(table));
    // A failed query reads as no bulletins read, the same as an empty table.
    if (!rows) {
        qWarning().noquote() << QStringLiteral("cannot read %1: %2").arg(table, handle->lastErrorMessage());
        return {};
    }
    QStringList ids;
    for (const QVariantMap& row : *rows)
        ids.append(row.value(gonggaoIdColumn).toString());
    return ids;
}
