#include "config/DataRoot.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct State {
    // As set: VELTO_HOME, or the XDG data folder's velto/.
    QString dataRoot;
    // Why the data root may not be used; empty when it may.
    QString refusal;
    // The data root was made or its own files restricted (once per process).
    bool prepared = false;
    // The folders, held open once checked: the data root (until it is made, when it was absent)
    // and its Documents.
    OwnerOnly::Folder root;
    OwnerOnly::Folder documents;
    // Its folder instance (the single-instance link's lock and socket), when there.
    OwnerOnly::Folder instance;
    // The settings file as it was looked at, when there is one.
    std::optional<OwnerOnly::FileId> settings;
    // The pasteboard folder, held open for the path it was opened for, its own files restricted
    // once; a refusal of it is logged once.
    QString pasteboardsNamed;
    OwnerOnly::Folder pasteboards;
    bool pasteboardsPrepared = false;
    bool pasteboardsReported = false;
};

std::optional<State>& cached()
{
    static std::optional<State> state;
    return state;
}

// The data root may not be used: its folders are closed, and nothing is handed out from them.
void refuseAll(State& s, const QString& reason)
{
    s.refusal = reason;
    s.root = OwnerOnly::Folder();
    s.documents = OwnerOnly::Folder();
    s.instance = OwnerOnly::Folder();
    s.settings.reset();
}

QString xdgData(const QString& leaf)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QLatin1Char('/') + leaf;
}

QString octal(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

const QString& homeWayOut()
{
    static const QString text = QStringLiteral("set VELTO_HOME to a folder of your own");
    return text;
}

const QString& boardsWayOut()
{
    static const QString text = QStringLiteral("set VELTO_PASTEBOARDS to a folder of your own");
    return text;
}

// Why the walk to a folder did not reach it; empty when it did, or when the folder is not there
// yet (the program makes it). What names the folder in the texts (the data root, the folder), its
// path as set, and the way out that is offered.
QString walkRefusal(const OwnerOnly::Walk& walk, const QString& what, const QString& named, const QString& wayOut)
{
    switch (walk.problem) {
    case OwnerOnly::Walk::None:
    case OwnerOnly::Walk::Absent:
        return QString();
    case OwnerOnly::Walk::LinkToNothing:
        if (walk.at == QDir(named).absolutePath())
            return QStringLiteral("%1 %2 is a link to a folder that does not exist").arg(what, named);
        return QStringLiteral("%1 %2 leads through the link %3 to a folder that does not exist")
            .arg(what, named, walk.at);
    case OwnerOnly::Walk::NotAFolder:
        if (walk.at == QDir(named).absolutePath())
            return QStringLiteral("%1 %2 is not a folder").arg(what, named);
        return QStringLiteral("%1 %2 is not a folder: %3 on its way is none").arg(what, named, walk.at);
    case OwnerOnly::Walk::LinkOfAnotherUser:
        return QStringLiteral("%1 %2 is reached through the link %3 of user %4, who could turn it to a folder of his "
                              "own: refusing to keep private data there; %5")
            .arg(what, named, walk.at)
            .arg(walk.owner)
            .arg(wayOut);
    case OwnerOnly::Walk::FolderOfAnotherUser:
        return QStringLiteral("the folder %1 above %2 %3 belongs to user %4, who could put a folder of his own in "
                              "its place: refusing to keep private data there; %5")
            .arg(walk.at, what, named)
            .arg(walk.owner)
            .arg(wayOut);
    case OwnerOnly::Walk::FolderOthersMayWrite:
        return QStringLiteral("others may write the folder %1 above %2 %3 (mode %4) and could put a folder of their "
                              "own in its place: refusing to keep private data there; %5")
            .arg(walk.at, what, named, octal(walk.mode), wayOut);
    case OwnerOnly::Walk::Unreachable:
        return QStringLiteral("%1 %2 cannot be reached (%3)")
            .arg(what, named, QString::fromLocal8Bit(std::strerror(walk.error)));
    }
    return QString();
}

// Why the folder reached may not hold private data, looked at on its descriptor.
QString privateFolderRefusal(
    const OwnerOnly::Folder& folder, const QString& what, const QString& named, const QString& wayOut)
{
    struct stat info {};
    if (::fstat(folder.fd(), &info) != 0)
        return QStringLiteral("%1 %2 cannot be reached (%3)")
            .arg(what, named, QString::fromLocal8Bit(std::strerror(errno)));
    if (OwnerOnly::isOwnersAlone(info))
        return QString();
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 %2 belongs to user %3, not to you: refusing to keep private data there; %4")
            .arg(what, named)
            .arg(info.st_uid)
            .arg(wayOut);
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("others may write %1 %2 (mode %3): refusing to keep private data there; "
                              "make it 0700 or %4")
            .arg(what, named, octal(info.st_mode), wayOut);
    return QString();
}

// Opens the folder (below base when it is open, else from "/"), made when make is set; the folder,
// or a closed one with the reason in refusal. Absent and not made: a closed one, no reason.
OwnerOnly::Folder openPrivateFolder(const OwnerOnly::Folder* base, const QString& path, bool make,
    const QString& what, const QString& named, const QString& wayOut, QString* refusal)
{
    OwnerOnly::Walk walk = base ? OwnerOnly::openFolder(*base, path, make) : OwnerOnly::openFolder(path, make);
    *refusal = walkRefusal(walk, what, named, wayOut);
    if (refusal->isEmpty() && walk.folder.isOpen())
        *refusal = privateFolderRefusal(walk.folder, what, named, wayOut);
    if (!refusal->isEmpty())
        return OwnerOnly::Folder();
    return std::move(walk.folder);
}

// Why a file the program would open in the folder may not be: one of its names (isOwn) that
// belongs to another user. Only the names in the folder are read, one level.
QString foreignFileRefusal(const OwnerOnly::Folder& folder, const QString& named,
    const std::function<bool(const QString& name)>& isOwn, const QString& wayOut)
{
    for (const QString& name : OwnerOnly::names(folder)) {
        struct stat info {};
        if (isOwn(name)
            && ::fstatat(folder.fd(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && info.st_uid != ::geteuid())
            return QStringLiteral("%1/%2 belongs to user %3, not to you: refusing to open it; remove it or %4")
                .arg(named, name)
                .arg(info.st_uid)
                .arg(wayOut);
    }
    return QString();
}

// Why the settings file of the data root may not be read, else empty (no file is no settings,
// and id stays empty). What it says (the servers) must be the user's own word: a plain file of
// his, or root's, which is trusted as the folder around it would be. Group or all may write it
// only where the data root lets them in: a 0664 file in a 0700 folder (a umask of 002) is the
// user's alone. It is opened once and checked on its descriptor; what it is goes to id, and what
// Qt's reader later reads by its name must be that file.
QString settingsRefusal(const OwnerOnly::Folder& root, const QString& named, std::optional<OwnerOnly::FileId>* id)
{
    const QString ini = named + QStringLiteral("/velto.ini");
    const int fd = ::openat(root.fd(), "velto.ini", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return QString();
    if (fd < 0 && errno == ELOOP)
        return QStringLiteral("the settings file %1 is a link: refusing to read it").arg(ini);
    struct stat info {};
    struct stat folder {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || ::fstat(root.fd(), &folder) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return QStringLiteral("the settings file %1 cannot be read (%2)").arg(ini, reason);
    }
    const auto refusal = [&]() -> QString {
        if (!S_ISREG(info.st_mode))
            return QStringLiteral("the settings file %1 is not a file").arg(ini);
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            return QStringLiteral("the settings file %1 belongs to user %2, not to you: refusing to read it")
                .arg(ini)
                .arg(info.st_uid);
        const bool groupWrites = (info.st_mode & S_IWGRP) && (folder.st_mode & S_IXGRP);
        const bool allWrite = (info.st_mode & S_IWOTH) && (folder.st_mode & S_IXOTH);
        if (groupWrites || allWrite)
            return QStringLiteral("others may write the settings file %1 (mode %2): refusing to read it; make it 0600")
                .arg(ini, octal(info.st_mode));
        return QString();
    }();
    ::close(fd);
    if (!refusal.isEmpty())
        return refusal;
    *id = OwnerOnly::FileId { info.st_dev, info.st_ino };
    return QString();
}

// The names the program gives what it keeps in the data root, and in its folders Documents and
// instance. Anything else there is the user's: its mode is never touched.
const QStringList& rootFiles()
{
    static const QStringList names { QStringLiteral("UserDefaults.ini"), QStringLiteral("UserDefaults.ini.lock"),
        QStringLiteral("analytics.log"), QStringLiteral("analytics.log.1"), QStringLiteral("velto.ini") };
    return names;
}

const QStringList& documentsFiles()
{
    static const QStringList names { QStringLiteral("user.sqlite"), QStringLiteral("user.sqlite-journal"),
        QStringLiteral("user.sqlite-wal"), QStringLiteral("user.sqlite-shm"), QStringLiteral("gonggao.sqlite"),
        QStringLiteral("gonggao.sqlite-journal"), QStringLiteral("gonggao.sqlite-wal"),
        QStringLiteral("gonggao.sqlite-shm"), QStringLiteral("AlixPay-RSAPrivateKey"),
        QStringLiteral("AlixPay-RSAPublicKey") };
    return names;
}

// One of the names, or a file being written in its place (an atomic writer's "NAME.XXXXXX").
bool isOneOf(const QStringList& names, const QString& name)
{
    for (const QString& own : names)
        if (name == own || (name.startsWith(own) && name.at(own.size()) == QLatin1Char('.')))
            return true;
    return false;
}

bool isInstanceFile(const QString& name)
{
    return name.startsWith(QLatin1String("velto"));
}

QString pasteboardFolderNamed()
{
    const QString env = qEnvironmentVariable("VELTO_PASTEBOARDS");
    return env.isEmpty() ? xdgData(QStringLiteral("velto-pasteboards")) : env;
}

bool isPasteboardFile(const QString& name)
{
    return name.startsWith(QLatin1String("pb-"));
}

// What earlier versions wrote with the umask's modes becomes owner-only, found by name in the
// folders held open: no tree is walked and no link followed below the data root.
void keepOwnFilesPrivate(const State& s)
{
    OwnerOnly::restrictOwnFolder(s.root, [](const QString& name) {
        return isOneOf(rootFiles(), name) || name == QLatin1String("Documents") || name == QLatin1String("instance");
    });
    for (const QString& name : rootFiles())
        OwnerOnly::restrictFile(s.root, name);
    if (s.documents.isOpen()) {
        OwnerOnly::restrictOwnFolder(s.documents, [](const QString& name) { return isOneOf(documentsFiles(), name); });
        for (const QString& name : documentsFiles())
            OwnerOnly::restrictFile(s.documents, name);
    }
    if (s.instance.isOpen()) {
        OwnerOnly::restrictOwnFolder(s.instance, isInstanceFile);
        OwnerOnly::restrictFile(s.instance, QStringLiteral("velto.lock"));
    }
}

// The named pasteboards' files ("pb-NAME.json") in their folder, restricted the same way.
void keepPasteboardsPrivate(const OwnerOnly::Folder& boards)
{
    OwnerOnly::restrictOwnFolder(boards, isPasteboardFile);
    for (const QString& name : OwnerOnly::names(boards))
        if (isPasteboardFile(name) && name.endsWith(QLatin1String(".json")))
            OwnerOnly::restrictFile(boards, name);
}

// Why the program may not keep its data where it is set to: the data root, what lies above it,
// its settings, its folders Documents and instance, and the pasteboard folder, each with the
// program's files in it; empty when it may. The folders that are there are kept open, and the
// settings file looked at, when it may.
QString check(State& s)
{
    const QString& named = s.dataRoot;
    QString refusal;
    OwnerOnly::Folder root
        = openPrivateFolder(nullptr, named, false, QStringLiteral("the data root"), named, homeWayOut(), &refusal);
    if (!refusal.isEmpty() || !root.isOpen())
        return refusal;
    std::optional<OwnerOnly::FileId> settings;
    refusal = settingsRefusal(root, named, &settings);
    // The settings file is only read, and root's is trusted (above).
    if (refusal.isEmpty())
        refusal = foreignFileRefusal(
            root, named,
            [](const QString& name) { return name != QLatin1String("velto.ini") && isOneOf(rootFiles(), name); },
            homeWayOut());
    const auto inside = [&](const QString& name, const std::function<bool(const QString&)>& isOwn) {
        const QString path = named + QLatin1Char('/') + name;
        OwnerOnly::Folder folder
            = openPrivateFolder(&root, name, false, QStringLiteral("the folder"), path, homeWayOut(), &refusal);
        if (refusal.isEmpty() && folder.isOpen())
            refusal = foreignFileRefusal(folder, path, isOwn, homeWayOut());
        return folder;
    };
    OwnerOnly::Folder documents;
    if (refusal.isEmpty())
        documents
            = inside(QStringLiteral("Documents"), [](const QString& name) { return isOneOf(documentsFiles(), name); });
    OwnerOnly::Folder instance;
    if (refusal.isEmpty())
        instance = inside(QStringLiteral("instance"), isInstanceFile);
    if (!refusal.isEmpty())
        return refusal;
    s.root = std::move(root);
    s.documents = std::move(documents);
    s.instance = std::move(instance);
    s.settings = settings;
    return QString();
}

QString checkPasteboards(State& s)
{
    const QString named = pasteboardFolderNamed();
    QString refusal;
    OwnerOnly::Folder boards = openPrivateFolder(
        nullptr, named, false, QStringLiteral("the pasteboard folder"), named, boardsWayOut(), &refusal);
    if (refusal.isEmpty() && boards.isOpen())
        refusal = foreignFileRefusal(boards, named, isPasteboardFile, boardsWayOut());
    if (refusal.isEmpty()) {
        s.pasteboardsNamed = named;
        s.pasteboards = std::move(boards);
    }
    return refusal;
}

State& state()
{
    auto& slot = cached();
    if (!slot) {
        slot.emplace();
        State& s = *slot;
        const QString home = qEnvironmentVariable("VELTO_HOME");
        s.dataRoot = home.isEmpty() ? xdgData(QStringLiteral("velto")) : home;
        // Checked before anything is read from it.
        s.refusal = check(s);
        if (s.refusal.isEmpty())
            s.refusal = checkPasteboards(s);
        if (!s.refusal.isEmpty())
            refuseAll(s, s.refusal);
    }
    return *slot;
}

// Makes a folder the program keeps private data in (below the data root when base is given);
// when what is there once made is not a folder of the user's that only he may write, the program
// may not go on (the reason is kept).
OwnerOnly::Folder makePrivateFolder(State& s, const OwnerOnly::Folder* base, const QString& path, const QString& what)
{
    const QString named = base ? s.dataRoot + QLatin1Char('/') + path : path;
    QString refusal;
    OwnerOnly::Folder folder = openPrivateFolder(base, path, true, what, named, homeWayOut(), &refusal);
    if (refusal.isEmpty() && !folder.isOpen())
        refusal = QStringLiteral("the folder %1 could not be made").arg(named);
    s.refusal = refusal;
    return folder;
}

} // namespace

const OwnerOnly::Folder& DataRoot::instanceFolder()
{
    const OwnerOnly::Folder& root = dataRootFolder();
    State& s = state();
    // Made when absent (0700), and again when it was removed meanwhile. A folder that may not be
    // used here is not open: the program then runs without the link.
    if (s.refusal.isEmpty() && root.isOpen() && (!s.instance.isOpen() || !s.instance.isAtItsPath()))
        s.instance = OwnerOnly::openFolder(root, QStringLiteral("instance"), true).folder;
    return s.instance;
}

QString DataRoot::named()
{
    return state().dataRoot;
}

const OwnerOnly::Folder& DataRoot::checkedRoot()
{
    return state().root;
}

std::optional<OwnerOnly::FileId> DataRoot::settingsFile()
{
    const State& s = state();
    return s.refusal.isEmpty() ? s.settings : std::nullopt;
}

void DataRoot::refuse(const QString& reason)
{
    refuseAll(state(), reason);
}

void DataRoot::reload()
{
    cached().reset();
}

const OwnerOnly::Folder& DataRoot::dataRootFolder()
{
    State& s = state();
    if (!s.prepared && s.refusal.isEmpty()) {
        s.prepared = true;
        if (!s.root.isOpen())
            s.root = makePrivateFolder(s, nullptr, s.dataRoot, QStringLiteral("the data root"));
        else
            keepOwnFilesPrivate(s);
    }
    return s.root;
}

QString DataRoot::refusal()
{
    return state().refusal;
}

const OwnerOnly::Folder& DataRoot::documentsFolder()
{
    const OwnerOnly::Folder& root = dataRootFolder();
    State& s = state();
    // Made again when it was removed meanwhile.
    if (s.refusal.isEmpty() && (!s.documents.isOpen() || !s.documents.isAtItsPath())) {
        s.documents = makePrivateFolder(s, &root, QStringLiteral("Documents"), QStringLiteral("the folder"));
        if (!s.refusal.isEmpty())
            qWarning().noquote() << s.refusal;
    }
    return s.documents;
}

const OwnerOnly::Folder& DataRoot::pasteboardFolder()
{
    State& s = state();
    const QString named = pasteboardFolderNamed();
    if (named != s.pasteboardsNamed || (s.pasteboards.isOpen() && !s.pasteboards.isAtItsPath())) {
        // Another folder set, or this one moved or removed meanwhile: opened (made) again.
        s.pasteboards = OwnerOnly::Folder();
        s.pasteboardsNamed = named;
        s.pasteboardsPrepared = false;
        s.pasteboardsReported = false;
    }
    if (!s.pasteboards.isOpen()) {
        // Not there at the start, or not usable since: made now, and what is there then (another
        // user may have made it meanwhile) is looked at as at the start.
        QString refusal;
        s.pasteboards = openPrivateFolder(
            nullptr, named, true, QStringLiteral("the pasteboard folder"), named, boardsWayOut(), &refusal);
        if (refusal.isEmpty() && !s.pasteboards.isOpen())
            refusal = QStringLiteral("the pasteboard folder %1 could not be made").arg(named);
        if (!refusal.isEmpty()) {
            if (!std::exchange(s.pasteboardsReported, true))
                qWarning().noquote() << refusal + QStringLiteral(": the named pasteboards are not kept");
            return s.pasteboards;
        }
    }
    if (!std::exchange(s.pasteboardsPrepared, true))
        keepPasteboardsPrivate(s.pasteboards);
    return s.pasteboards;
}

