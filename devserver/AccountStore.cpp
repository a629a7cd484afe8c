#include "AccountStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace {

constexpr int kIterations = 4096;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        return nullptr;
    return Statement(raw);
}

void bind(sqlite3_stmt* s, int index, const QByteArray& value)
{
    sqlite3_bind_text(s, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

QByteArray derive(const QString& passwordMd5, const QByteArray& salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, passwordMd5.toUpper().toLatin1(),
                                              salt, kIterations, 32)
        .toHex();
}

} // namespace

void AccountStore::Closer::operator()(sqlite3* handle) const
{
    sqlite3_close(handle);
}

AccountStore::AccountStore() = default;
AccountStore::~AccountStore() = default;

bool AccountStore::open(const QString& path, QString* error)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db.reset(raw);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(raw)));
        db.reset();
        return false;
    }
    const char* schema = "CREATE TABLE IF NOT EXISTS account (phone TEXT PRIMARY KEY, salt TEXT NOT NULL, "
                         "hash TEXT NOT NULL, created INTEGER NOT NULL);"
                         "CREATE TABLE IF NOT EXISTS open_flow (imei TEXT, version TEXT, model TEXT, at INTEGER);";
    char* message = nullptr;
    if (sqlite3_exec(db.get(), schema, nullptr, nullptr, &message) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(message ? message : "schema failed");
        sqlite3_free(message);
        db.reset();
        return false;
    }
    return true;
}

bool AccountStore::exists(const QString& phone) const
{
    Statement s = prepare(db.get(), "SELECT 1 FROM account WHERE phone = ?");
    if (!s)
        return false;
    bind(s.get(), 1, phone.toUtf8());
    return sqlite3_step(s.get()) == SQLITE_ROW;
}

bool AccountStore::create(const QString& phone, const QString& passwordMd5)
{
    Statement s = prepare(db.get(), "INSERT INTO account (phone, salt, hash, created) VALUES (?, ?, ?, ?)");
    if (!s)
        return false;
    const QByteArray salt = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    bind(s.get(), 1, phone.toUtf8());
    bind(s.get(), 2, salt);
    bind(s.get(), 3, derive(passwordMd5, salt));
    sqlite3_bind_int64(s.get(), 4, QDateTime::currentSecsSinceEpoch());
    return sqlite3_step(s.get()) == SQLITE_DONE;
}

bool AccountStore::setPassword(const QString& phone, const QString& passwordMd5)
{
    Statement s = prepare(db.get(), "UPDATE account SET salt = ?, hash = ? WHERE phone = ?");
    if (!s)
        return false;
    const QByteArray salt = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    bind(s.get(), 1, salt);
    bind(s.get(), 2, derive(passwordMd5, salt));
    bind(s.get(), 3, phone.toUtf8());
    return sqlite3_step(s.get()) == SQLITE_DONE && sqlite3_changes(db.get()) == 1;
}

bool AccountStore::check(const QString& phone, const QString& passwordMd5) const
{
    Statement s = prepare(db.get(), "SELECT salt, hash FROM account WHERE phone = ?");
    if (!s)
        return false;
    bind(s.get(), 1, phone.toUtf8());
    if (sqlite3_step(s.get()) != SQLITE_ROW)
        return false;
    const QByteArray salt(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    const QByteArray hash(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
    return derive(passwordMd5, salt) == hash;
}

bool AccountStore::recordOpen(const QString& imei, const QString& version, const QString& model)
{
    Statement s = prepare(db.get(), "INSERT INTO open_flow (imei, version, model, at) VALUES (?, ?, ?, ?)");
    if (!s)
        return false;
    bind(s.get(), 1, imei.toUtf8());
    bind(s.get(), 2, version.toUtf8());
    bind(s.get(), 3, model.toUtf8());
    sqlite3_bind_int64(s.get(), 4, QDateTime::currentSecsSinceEpoch());
    return sqlite3_step(s.get()) == SQLITE_DONE;
}
