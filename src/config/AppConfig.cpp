#include "config/AppConfig.h"

#include "config/OwnerOnly.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compiled-in defaults. Server addresses point at the loopback stand-in; a deployment sets its own
// in velto.ini.
const QHash<QString, QVariant>& defaults()
{
    static const QHash<QString, QVariant> table {
        { QStringLiteral("servers/busDataBase"), QStringLiteral("http://127.0.0.1:8080/") },
        { QStringLiteral("servers/businessBase"), QStringLiteral("http://127.0.0.1:8080/") },
        { QStringLiteral("keys/envelopeKey"), QStringLiteral("kpt-transfer-routine") },
        { QStringLiteral("keys/mapAccessKey"), QStringLiteral("V7rQ2mK9xT4bN8pL3wZ6cH1d") },
        { QStringLiteral("keys/analyticsKey"), QStringLiteral("5f3a9c21e8b74d06a1c2e9f7") },
        { QStringLiteral("keys/weChatAppId"), QStringLiteral("wx3f9a2c71b8e05d64") },
        { QStringLiteral("keys/weChatAppSecret"), QStringLiteral("8c1e5a9f3b7d2e6c4a0f9b8e7d6c5a4") },
        { QStringLiteral("keys/qqAppId"), QStringLiteral("1104829375") },
        { QStringLiteral("keys/qqAppKey"), QStringLiteral("Xk3pR8vT2mQ9wL5z") },
        { QStringLiteral("keys/storeItemId"), QStringLiteral("1029384756") },
        { QStringLiteral("keys/storeHost"), QStringLiteral("itunes.apple.com") },
        { QStringLiteral("site/home"), QStringLiteral("http://www.velto.example") },
        // Payment accounts. The merchant keys themselves (keys/alipayPrivateKey, keys/weChatPayKey)
        // have no compiled-in value: they come from velto.ini only.
        { QStringLiteral("pay/alipayPartner"), QStringLiteral("2088610241735592") },
        { QStringLiteral("pay/alipaySeller"), QStringLiteral("pay@velto.example") },
        { QStringLiteral("pay/alipayShowHost"), QStringLiteral("m.alipay.com") },
        { QStringLiteral("pay/weChatMchId"), QStringLiteral("1230045678") },
        { QStringLiteral("pay/weChatUnifiedOrderUrl"),
            QStringLiteral("https://api.mch.weixin.qq.com/pay/unifiedorder") },
        { QStringLiteral("pages/purse"), QStringLiteral("vltBusinessServer/project/foreground/purse/index.do") },
        { QStringLiteral("pages/onlineShop"), QStringLiteral("vltBusinessServer/project/foreground/article/shop.do") },
        { QStringLiteral("pages/nearbyService"),
            QStringLiteral("vltBusinessServer/project/foreground/article/nearby.do") },
        { QStringLiteral("city/name"), QStringLiteral("沈阳") },
        { QStringLiteral("city/centerLat"), 41.725297 },
        { QStringLiteral("city/centerLng"), 123.476675 },
        { QStringLiteral("location/source"), QStringLiteral("walk") },
        { QStringLiteral("device/screenWidth"), 320 },
        { QStringLiteral("device/screenHeight"), 568 },
        { QStringLiteral("device/systemVersion"), QStringLiteral("8.0") },
        { QStringLiteral("device/model"), QString() },
    };
    return table;
}

struct State {
    QString dataRoot;
    // Why the data root may not be used; empty when it may.
    QString refusal;
    // The data root was made or its own files restricted (once per process).
    bool prepared = false;
    std::unique_ptr<QSettings> file;
    QString pasteboardDir; // once made and restricted
};

std::optional<State>& cached()
{
    static std::optional<State> state;
    return state;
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

// Why the folder (followed when it is a link: what it names is used) may not hold private data.
// A folder that does not exist yet is made by the program itself; a link to nothing is not, as
// whoever made the link could make its folder later. What names the folder in the texts, and the
// way out that is offered.
QString folderRefusal(const QString& folder, const QString& what, const QString& wayOut)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        if (errno == ENOENT && ::lstat(native.constData(), &info) == 0)
            return QStringLiteral("%1 %2 is a link to a folder that does not exist").arg(what, folder);
        if (errno == ENOENT)
            return QString();
        return QStringLiteral("%1 %2 cannot be reached (%3)")
            .arg(what, folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 %2 is not a folder").arg(what, folder);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 %2 belongs to user %3, not to you: refusing to keep private data there; %4")
            .arg(what, folder)
            .arg(info.st_uid)
            .arg(wayOut);
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("others may write %1 %2 (mode %3): refusing to keep private data there; "
                              "make it 0700 or %4")
            .arg(what, folder, octal(info.st_mode), wayOut);
    return QString();
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The folders above the data root: those its path names, and those the path leads through once
// its links are followed.
QStringList foldersAbove(const QString& root)
{
    QStringList folders;
    const auto addAbove = [&folders](QString path) {
        while (path != QLatin1String("/")) {
            path = parentOf(path);
            if (!folders.contains(path))
                folders.append(path);
        }
    };
    const QString absolute = QDir::cleanPath(QDir(root).absolutePath());
    addAbove(absolute);
    // A data root not made yet lies in the deepest folder that is there.
    QString there = absolute;
    while (there != QLatin1String("/") && !QFileInfo::exists(there))
        there = parentOf(there);
    const QString real = QFileInfo(there).canonicalFilePath();
    if (!real.isEmpty()) {
        if (there != absolute && !folders.contains(real))
            folders.append(real);
        addAbove(real);
    }
    return folders;
}

// Why another user could take the data root's place: a folder above it that belongs to someone
// else than the user or root, or that others may write without the sticky bit (with it, as in
// /tmp, they cannot move or remove what is not theirs).
QString foldersAboveRefusal(const QString& root)
{
    for (const QString& folder : foldersAbove(root)) {
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
            continue; // made by the program, under a folder that is checked here
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            return QStringLiteral("the folder %1 above the data root %2 belongs to user %3, who could put a "
                                  "folder of his own in the data root's place: refusing to keep private data "
                                  "there; set VELTO_HOME to a folder in folders of your own")
                .arg(folder, root)
                .arg(info.st_uid);
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(info.st_mode & S_ISVTX))
            return QStringLiteral("others may write the folder %1 above the data root %2 (mode %3) and could "
                                  "put a folder of their own in the data root's place: refusing to keep private "
                                  "data there; set VELTO_HOME to a folder in folders that only you and root may "
                                  "write")
                .arg(folder, root, octal(info.st_mode));
    }
    return QString();
}

// Why a file the program would open in the folder may not be: one of its names (isOwn) that
// belongs to another user. Only the names in the folder are read, one level.
QString foreignFileRefusal(const QString& folder, const std::function<bool(const QString& name)>& isOwn,
    const QString& wayOut)
{
    DIR* entries = ::opendir(QFile::encodeName(folder).constData());
    if (!entries)
        return QString();
    QString refusal;
    while (const dirent* entry = ::readdir(entries)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!isOwn(name))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid != ::geteuid()) {
            refusal = QStringLiteral("%1 belongs to user %2, not to you: refusing to open it; remove it or %3")
                          .arg(path)
                          .arg(info.st_uid)
                          .arg(wayOut);
            break;
        }
    }
    ::closedir(entries);
    return refusal;
}

// Why the settings file may not be read: what it says (the servers) must be the user's own word.
// Root's file is trusted as the folder around it would be. Group or all may write it only where
// the data root lets them in: a 0664 file in a 0700 folder (a umask of 002) is the user's alone.
QString settingsRefusal(const QString& ini, const QString& root)
{
    struct stat info {};
    struct stat folder {};
    if (::stat(QFile::encodeName(ini).constData(), &info) != 0
        || ::stat(QFile::encodeName(root).constData(), &folder) != 0)
        return QString();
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

QString pasteboardFolder()
{
    const QString env = qEnvironmentVariable("VELTO_PASTEBOARDS");
    return env.isEmpty() ? xdgData(QStringLiteral("velto-pasteboards")) : env;
}

bool isPasteboardFile(const QString& name)
{
    return name.startsWith(QLatin1String("pb-"));
}

bool isFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// What earlier versions wrote with the umask's modes becomes owner-only, found by name: no tree is
// walked and no link followed below the data root.
void keepOwnFilesPrivate(const QString& root)
{
    const QString documents = root + QStringLiteral("/Documents");
    const QString instance = root + QStringLiteral("/instance");
    OwnerOnly::restrictOwnFolder(root, [](const QString& name) {
        return isOneOf(rootFiles(), name) || name == QLatin1String("Documents") || name == QLatin1String("instance");
    });
    for (const QString& name : rootFiles())
        OwnerOnly::restrictFile(root + QLatin1Char('/') + name);
    if (isFolder(documents)) {
        OwnerOnly::restrictOwnFolder(documents, [](const QString& name) { return isOneOf(documentsFiles(), name); });
        for (const QString& name : documentsFiles())
            OwnerOnly::restrictFile(documents + QLatin1Char('/') + name);
    }
    if (isFolder(instance)) {
        OwnerOnly::restrictOwnFolder(instance, isInstanceFile);
        OwnerOnly::restrictFile(instance + QStringLiteral("/velto.lock"));
    }
}

// The named pasteboards' files ("pb-NAME.json") in their folder, restricted the same way.
void keepPasteboardsPrivate(const QString& dir)
{
    OwnerOnly::restrictOwnFolder(dir, isPasteboardFile);
    // The folder named may be a link: its files are found through it, one level, never deeper.
    if (!QFileInfo(dir).isDir())
        return;
    const QStringList names
        = QDir(dir).entryList({ QStringLiteral("pb-*.json") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        OwnerOnly::restrictFile(dir + QLatin1Char('/') + name);
}

// Why the program may not keep its data where it is set to: the data root, what lies above it,
// its settings, its folders Documents and instance, and the pasteboard folder, each with the
// program's files in it. Empty when it may.
QString refusalFor(const QString& root)
{
    const QString homeWayOut = QStringLiteral("set VELTO_HOME to a folder of your own");
    QString refusal = folderRefusal(root, QStringLiteral("the data root"), homeWayOut);
    if (refusal.isEmpty())
        refusal = foldersAboveRefusal(root);
    if (refusal.isEmpty())
        refusal = settingsRefusal(root + QStringLiteral("/velto.ini"), root);
    // The settings file is only read, and root's is trusted (above).
    if (refusal.isEmpty())
        refusal = foreignFileRefusal(
            root,
            [](const QString& name) { return name != QLatin1String("velto.ini") && isOneOf(rootFiles(), name); },
            homeWayOut);
    const QString documents = root + QStringLiteral("/Documents");
    const QString instance = root + QStringLiteral("/instance");
    if (refusal.isEmpty())
        refusal = folderRefusal(documents, QStringLiteral("the folder"), homeWayOut);
    if (refusal.isEmpty())
        refusal = foreignFileRefusal(
            documents, [](const QString& name) { return isOneOf(documentsFiles(), name); }, homeWayOut);
    if (refusal.isEmpty())
        refusal = folderRefusal(instance, QStringLiteral("the folder"), homeWayOut);
    if (refusal.isEmpty())
        refusal = foreignFileRefusal(instance, isInstanceFile, homeWayOut);
    const QString boards = pasteboardFolder();
    const QString boardsWayOut = QStringLiteral("set VELTO_PASTEBOARDS to a folder of your own");
    if (refusal.isEmpty())
        refusal = folderRefusal(boards, QStringLiteral("the pasteboard folder"), boardsWayOut);
    if (refusal.isEmpty())
        refusal = foreignFileRefusal(boards, isPasteboardFile, boardsWayOut);
    return refusal;
}

State& state()
{
    auto& slot = cached();
    if (!slot) {
        State s;
        const QString home = qEnvironmentVariable("VELTO_HOME");
        s.dataRoot = home.isEmpty() ? xdgData(QStringLiteral("velto")) : home;
        // Checked before anything is read from it.
        s.refusal = refusalFor(s.dataRoot);
        const QString ini = s.dataRoot + QStringLiteral("/velto.ini");
        if (s.refusal.isEmpty() && QFile::exists(ini))
            s.file = std::make_unique<QSettings>(ini, QSettings::IniFormat);
        slot = std::move(s);
    }
    return *slot;
}

// Makes a folder the program keeps private data in; when what is there once made is not a folder
// of the user's that only he may write, the program may not go on (the reason is kept).
void makePrivateFolder(State& s, const QString& folder)
{
    if (OwnerOnly::makeFolder(folder))
        return;
    s.refusal = folderRefusal(folder, QStringLiteral("the folder"), QStringLiteral("set VELTO_HOME to a folder of your own"));
    if (s.refusal.isEmpty())
        s.refusal = QStringLiteral("the folder %1 could not be made").arg(folder);
}

// A base address that the requests' paths follow.
QString withFinalSlash(const QString& address)
{
    return address.endsWith(QLatin1Char('/')) ? address : address + QLatin1Char('/');
}

} // namespace

QString AppConfig::dataRoot()
{
    State& s = state();
    if (!s.prepared && s.refusal.isEmpty()) {
        s.prepared = true;
        struct stat info {};
        if (::lstat(QFile::encodeName(s.dataRoot).constData(), &info) != 0)
            makePrivateFolder(s, s.dataRoot);
        else
            keepOwnFilesPrivate(s.dataRoot);
    }
    return s.dataRoot;
}

QString AppConfig::storageRefusal()
{
    return state().refusal;
}

QString AppConfig::documentsDir()
{
    const QString dir = dataRoot() + QStringLiteral("/Documents");
    State& s = state();
    if (s.refusal.isEmpty() && !QDir(dir).exists()) {
        makePrivateFolder(s, dir);
        if (!s.refusal.isEmpty())
            qWarning().noquote() << s.refusal;
    }
    return dir;
}

QString AppConfig::pasteboardDir()
{
    const QString dir = pasteboardFolder();
    State& s = state();
    if (s.pasteboardDir != dir || !QDir(dir).exists()) {
        if (QDir(dir).exists())
            keepPasteboardsPrivate(dir);
        else if (!OwnerOnly::makeFolder(dir))
            qWarning().noquote() << QStringLiteral("the pasteboard folder %1 could not be made as a private folder").arg(dir);
        s.pasteboardDir = dir;
    }
    return dir;
}

QString AppConfig::busDataBase()
{
    return withFinalSlash(text(QStringLiteral("servers/busDataBase")));
}

QString AppConfig::businessBase()
{
    return withFinalSlash(text(QStringLiteral("servers/businessBase")));
}

QString AppConfig::serverAddressRefusal()
{
    for (const QString& key : { QStringLiteral("servers/busDataBase"), QStringLiteral("servers/businessBase") }) {
        const QString address = text(key);
        const QUrl url(address, QUrl::StrictMode);
        const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
        if (!url.isValid() || !web || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
            return QStringLiteral("%1=%2 in %3 is not an http or https address such as http://host:8080/")
                .arg(key, address, state().dataRoot + QStringLiteral("/velto.ini"));
    }
    return QString();
}

QVariant AppConfig::value(const QString& key)
{
    const State& s = state();
    if (s.file && s.file->contains(key))
        return s.file->value(key);
    return defaults().value(key);
}

void AppConfig::reload()
{
    cached().reset();
}
