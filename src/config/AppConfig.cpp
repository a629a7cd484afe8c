#include "config/AppConfig.h"

#include "config/DataRoot.h"
#include "config/OwnerOnly.h"

#include <QHash>
#include <QSettings>
#include <QUrl>

#include <optional>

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

// What velto.ini says, read once, when the data root may be used and has one. Qt's reader opens
// it by name in the data root's path; what it read must be the file looked at (DataRoot).
std::optional<QHash<QString, QVariant>>& settingsSlot()
{
    static std::optional<QHash<QString, QVariant>> read;
    return read;
}

const QHash<QString, QVariant>& settings()
{
    std::optional<QHash<QString, QVariant>>& read = settingsSlot();
    if (!read) {
        read.emplace();
        const std::optional<OwnerOnly::FileId> file = DataRoot::settingsFile();
        const OwnerOnly::Folder& root = DataRoot::checkedRoot();
        if (file) {
            const QSettings ini(root.filePath(QStringLiteral("velto.ini")), QSettings::IniFormat);
            for (const QString& key : ini.allKeys())
                read->insert(key, ini.value(key));
            if (OwnerOnly::idOf(root, QStringLiteral("velto.ini")) != file) {
                read->clear();
                DataRoot::refuse(QStringLiteral("the settings file %1/velto.ini was replaced while it was read")
                                     .arg(DataRoot::named()));
            }
        }
    }
    return *read;
}

// Where the user information of an address ends (its "@" before the host), or -1 when it has none.
qsizetype userInfoEnd(const QString& address)
{
    const qsizetype start = address.indexOf(QStringLiteral("//"));
    if (start < 0)
        return -1;
    qsizetype end = start + 2;
    while (end < address.size() && !QStringLiteral("/?#").contains(address.at(end)))
        ++end;
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), end - 1);
    return at > start ? at : -1;
}

// The address with its user information (name and password) shown as "***".
QString withoutUserInfo(const QString& address)
{
    const qsizetype at = userInfoEnd(address);
    return at < 0 ? address : address.left(address.indexOf(QStringLiteral("//")) + 2) + QStringLiteral("***")
            + address.mid(at);
}

// A base address that the requests' paths follow.
QString withFinalSlash(const QString& address)
{
    return address.endsWith(QLatin1Char('/')) ? address : address + QLatin1Char('/');
}

} // namespace

QString AppConfig::dataRoot()
{
    return dataRootFolder().path();
}

const OwnerOnly::Folder& AppConfig::dataRootFolder()
{
    (void)settings();
    return DataRoot::dataRootFolder();
}

QString AppConfig::storageRefusal()
{
    (void)settings();
    return DataRoot::refusal();
}

QString AppConfig::documentsDir()
{
    return documentsFolder().path();
}

const OwnerOnly::Folder& AppConfig::documentsFolder()
{
    (void)settings();
    return DataRoot::documentsFolder();
}

QString AppConfig::pasteboardDir()
{
    return pasteboardFolder().path();
}

const OwnerOnly::Folder& AppConfig::pasteboardFolder()
{
    return DataRoot::pasteboardFolder();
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
        // A user name or password would go into every request's address and so into the log: the
        // password is not repeated in the refusal either.
        const bool userInfo = userInfoEnd(address) >= 0;
        if (!url.isValid() || !web || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || userInfo)
            return QStringLiteral("%1=%2 in %3 is not an http or https address such as http://host:8080/%4")
                .arg(key, withoutUserInfo(address), DataRoot::named() + QStringLiteral("/velto.ini"),
                    userInfo ? QStringLiteral(" (no user name or password before the host)") : QString());
    }
    return QString();
}

QVariant AppConfig::value(const QString& key)
{
    const QHash<QString, QVariant>& read = settings();
    const auto it = read.constFind(key);
    return it != read.constEnd() ? *it : defaults().value(key);
}

void AppConfig::reload()
{
    DataRoot::reload();
    settingsSlot().reset();
}
