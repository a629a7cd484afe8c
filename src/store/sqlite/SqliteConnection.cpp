#include "SqliteConnection.h"

#include "config/OwnerOnly.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SQLite opens its files by name, the database's and the journals it derives from it, the hot
// journal of a database left by a crash too. Its own open() is replaced (the unix VFS's system
// call table, shared by every unix VFS of the process) with one that opens a file in a folder a
// connection lent relative to that folder's descriptor, without following a link and without
// waiting, and gives SQLite the descriptor only when it is a plain file of this user's: a FIFO,
// a device or a socket in a journal's place answers at once and fails the open. Files elsewhere
// (a temporary file, the folder itself when SQLite syncs it) are opened as SQLite would.
using OpenCall = int (*)(const char*, int, int);

struct LentFolders {
    std::mutex lock;
    // The folder's path to its descriptors (a folder may hold several databases).
    std::multimap<std::string, int> byPath;
    OpenCall plainOpen = nullptr;
};

LentFolders& lent()
{
    static LentFolders folders;
    return folders;
}

int lentFolderOf(const std::string& folderPath)
{
    LentFolders& folders = lent();
    const std::lock_guard<std::mutex> guard(folders.lock);
    const auto it = folders.byPath.find(folderPath);
    return it == folders.byPath.end() ? -1 : it->second;
}

int openInFolder(int folder, const char* name, int flags, int mode)
{
    const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !OwnerOnly::isOwnFile(info)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    // Reads and writes of a plain file never wait anyway; SQLite sees the flags it asked for.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int openLent(const char* path, int flags, int mode)
{
    const char* slash = std::strrchr(path, '/');
    if (slash && slash[1] != '\0') {
        const std::string folderPath = slash == path ? std::string("/") : std::string(path, slash);
        const int folder = lentFolderOf(folderPath);
        if (folder >= 0)
            return openInFolder(folder, slash + 1, flags, mode);
    }
    return lent().plainOpen(path, flags, mode);
}

void replaceOpenOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        lent().plainOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        if (lent().plainOpen)
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openLent));
    });
}

void lend(int folder, const std::string& folderPath)
{
    LentFolders& folders = lent();
    const std::lock_guard<std::mutex> guard(folders.lock);
    folders.byPath.emplace(folderPath, folder);
}

void takeBack(int folder)
{
    LentFolders& folders = lent();
    const std::lock_guard<std::mutex> guard(folders.lock);
    for (auto it = folders.byPath.begin(); it != folders.byPath.end(); ++it) {
        if (it->second == folder) {
            folders.byPath.erase(it);
            return;
        }
    }
}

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

bool SqliteConnection::open(int folderFd, const QString& folderPath, const QString& name)
{
    close();
    openError.clear();
    replaceOpenOnce();
    if (!lent().plainOpen) {
        openError = QStringLiteral("SQLite's file opening cannot be checked");
        return false;
    }
    folder = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (folder < 0) {
        openError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QByteArray folderName = QFile::encodeName(folderPath);
    lend(folder, folderName.toStdString());
    const QByteArray path = folderName + '/' + QFile::encodeName(name);
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(
        path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (opened != SQLITE_OK) {
        openError = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
        sqlite3_close(db);
        close();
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
        close();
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
    if (folder >= 0) {
        takeBack(folder);
        ::close(folder);
    }
    folder = -1;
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
