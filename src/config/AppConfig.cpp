#include "config/AppConfig.h"

#include "config/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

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
// whoever made the link could make its folder later.
QString folderRefusal(const QString& root)
{
    const QByteArray native = QFile::encodeName(root);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        if (errno == ENOENT && ::lstat(native.constData(), &info) == 0)
            return QStringLiteral("the data root %1 is a link to a folder that does not exist").arg(root);
        if (errno == ENOENT)
            return QString();
        return QStringLiteral("the data root %1 cannot be reached (%2)")
            .arg(root, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("the data root %1 is not a folder").arg(root);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("the data root %1 belongs to user %2, not to you: refusing to keep private data there; "
                              "set VELTO_HOME to a folder of your own")
            .arg(root)
            .arg(info.st_uid);
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("others may write the data root %1 (mode %2): refusing to keep private data there; "
                              "make it 0700 or set VELTO_HOME to a folder of your own")
            .arg(root, octal(info.st_mode));
    return QString();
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
        OwnerOnly::restrictOwnFolder(
            instance, [](const QString& name) { return name.startsWith(QLatin1String("velto")); });
        OwnerOnly::restrictFile(instance + QStringLiteral("/velto.lock"));
    }
}

// The named pasteboards' files ("pb-NAME.json") in their folder, restricted the same way.
void keepPasteboardsPrivate(const QString& dir)
{
    const auto isPasteboard = [](const QString& name) { return name.startsWith(QLatin1String("pb-")); };
    OwnerOnly::restrictOwnFolder(dir, isPasteboard);
    // The folder named may be a link: its files are found through it, one level, never deeper.
    if (!QFileInfo(dir).isDir())
        return;
    const QStringList names
        = QDir(dir).entryList({ QStringLiteral("pb-*.json") }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        OwnerOnly::restrictFile(dir + QLatin1Char('/') + name);
}

State& state()
{
    auto& slot = cached();
    if (!slot) {
        State s;
        const QString home = qEnvironmentVariable("VELTO_HOME");
        s.dataRoot = home.isEmpty() ? xdgData(QStringLiteral("velto")) : home;
        // Checked before anything is read from it.
        const QString ini = s.dataRoot + QStringLiteral("/velto.ini");
        s.refusal = folderRefusal(s.dataRoot);
        if (s.refusal.isEmpty())
            s.refusal = settingsRefusal(ini, s.dataRoot);
        if (s.refusal.isEmpty() && QFile::exists(ini))
            s.file = std::make_unique<QSettings>(ini, QSettings::IniFormat);
        slot = std::move(s);
    }
    return *slot;
}

} // namespace

QString AppConfig::dataRoot()
{
    State& s = state();
    if (!s.prepared && s.refusal.isEmpty()) {
        s.prepared = true;
        struct stat info {};
        if (::lstat(QFile::encodeName(s.dataRoot).constData(), &info) != 0)
            OwnerOnly::makeFolder(s.dataRoot);
        else
            keepOwnFilesPrivate(s.dataRoot);
    }
    return s.dataRoot;
}

QString AppConfig::dataRootRefusal()
{
    return state().refusal;
}

QString AppConfig::documentsDir()
{
    const QString dir = dataRoot() + QStringLiteral("/Documents");
    if (state().refusal.isEmpty() && !QDir(dir).exists())
        OwnerOnly::makeFolder(dir);
    return dir;
}

QString AppConfig::pasteboardDir()
{
    const QString env = qEnvironmentVariable("VELTO_PASTEBOARDS");
    const QString dir = env.isEmpty() ? xdgData(QStringLiteral("velto-pasteboards")) : env;
    State& s = state();
    if (s.pasteboardDir != dir || !QDir(dir).exists()) {
        if (QDir(dir).exists())
            keepPasteboardsPrivate(dir);
        else
            OwnerOnly::makeFolder(dir);
        s.pasteboardDir = dir;
    }
    return dir;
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
