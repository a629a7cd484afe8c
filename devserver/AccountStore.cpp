/*
 * Keeps accounts and launch records in a SQLite file. open sets the file's mode, opens the file
 * and creates both tables if they are absent, and it must succeed before any other call, because
 * every later call prepares its statement on the shared handle. Each operation prepares one
 * statement, binds every value, steps it once through step(), and leaves finalizing to the
 * Statement holder on every exit, exceptions included. A password is stored as a random salt plus
 * a PBKDF2 of its upper-cased MD5, and check recomputes that PBKDF2 to compare.
 */
#include "AccountStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every stored hash depends on this count, but it is not stored with the hash, so changing it
// makes check fail for every account already in the file.
constexpr int kIterations = 4096;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Throws rather than returning, so a broken database never reads as an empty result. With no
// handle, because open failed or was never called, the message says so.
[[noreturn]] void fail(sqlite3* db, const char* what)
{
    throw AccountStore::Failure(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    // A null handle fails here before SQLite is called. Finalizing a null statement does nothing,
    // so raw can be finalized whatever prepare left in it.
    if (!db || sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        fail(db, "prepare");
    }
    return Statement(raw);
}

// One step of a statement: SQLITE_ROW or SQLITE_DONE, or SQLITE_CONSTRAINT when allowed; anything
// else is a failure of the database.
int step(sqlite3* db, sqlite3_stmt* s, bool constraintAllowed = false)
{
    // SQLITE_CONSTRAINT comes back only to create, where a duplicate phone is an expected answer.
    // Busy, locked, I/O and every other code throw.
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE || (constraintAllowed && rc == SQLITE_CONSTRAINT))
        return rc;
    fail(db, "step");
}

void bind(sqlite3_stmt* s, int index, const QByteArray& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes. Callers pass temporaries such as
    // phone.toUtf8(), which are destroyed before the statement steps.
    sqlite3_bind_text(s, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

QByteArray derive(const QString& passwordMd5, const QByteArray& salt)
{
    // The MD5 is upper-cased first, so any case of the same hex digits gives one key. The 32-byte
    // result becomes 64 lowercase hex digits, the form stored in hash and compared in check.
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
    // Phone numbers and password hashes: readable by the owner only, whatever the umask, a file
    // made before included. SQLite gives its journal the database file's mode.
    const QByteArray file = QFile::encodeName(path);
    // O_CREAT's mode applies only to a new file, so fchmod is what sets 0600 on a file that
    // already existed.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    sqlite3* raw = nullptr;
    const int rc
        = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is kept even when the open fails, so the error message can be read from it below,
    // and Closer releases it on reset.
    db.reset(raw);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(raw)));
        db.reset();
        return false;
    }
    // IF NOT EXISTS lets a later open of the same file keep its rows. sqlite3_exec runs the two
    // statements one after the other.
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
    bind(s.get(), 1, phone.toUtf8());
    return step(db.get(), s.get()) == SQLITE_ROW;
}

bool AccountStore::create(const QString& phone, const QString& passwordMd5)
{
    Statement s = prepare(db.get(), "INSERT INTO account (phone, salt, hash, created) VALUES (?, ?, ?, ?)");
    // The salt is up to 16 hex digits (no leading zeros) taken from a 64-bit system random number,
    // drawn fresh for each account.
    const QByteArray salt = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    bind(s.get(), 1, phone.toUtf8());
    bind(s.get(), 2, salt);
    bind(s.get(), 3, derive(passwordMd5, salt));
    sqlite3_bind_int64(s.get(), 4, QDateTime::currentSecsSinceEpoch());
    // A taken phone breaks the key's uniqueness: an answer, not a failure.
    return step(db.get(), s.get(), true) == SQLITE_DONE;
}

bool AccountStore::setPassword(const QString& phone, const QString& passwordMd5)
{
    Statement s = prepare(db.get(), "UPDATE account SET salt = ?, hash = ? WHERE phone = ?");
    // A new salt is drawn on every change, so the old salt and the old hash are both replaced.
    const QByteArray salt = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    bind(s.get(), 1, salt);
    bind(s.get(), 2, derive(passwordMd5, salt));
    bind(s.get(), 3, phone.toUtf8());
    step(db.get(), s.get());
    // phone is the primary key, so the count is 1 for a known phone and 0 otherwise. A failed step
    // has already thrown by this point.
    return sqlite3_changes(db.get()) == 1;
}

bool AccountStore::check(const QString& phone, const QString& passwordMd5) const
{
    Statement s = prepare(db.get(), "SELECT salt, hash FROM account WHERE phone = ?");
    bind(s.get(), 1, phone.toUtf8());
    if (step(db.get(), s.get()) != SQLITE_ROW)
        return false;
    // Both columns are NOT NULL, so these text pointers are non-null for a found row.
    const QByteArray salt(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    const QByteArray hash(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
    return derive(passwordMd5, salt) == hash;
}

void AccountStore::recordOpen(const QString& imei, const QString& version, const QString& model)
{
    Statement s = prepare(db.get(), "INSERT INTO open_flow (imei, version, model, at) VALUES (?, ?, ?, ?)");
    bind(s.get(), 1, imei.toUtf8());
    bind(s.get(), 2, version.toUtf8());
    bind(s.get(), 3, model.toUtf8());
    sqlite3_bind_int64(s.get(), 4, QDateTime::currentSecsSinceEpoch());
    // Only a failing step throws; nothing is returned.
    step(db.get(), s.get());
}
