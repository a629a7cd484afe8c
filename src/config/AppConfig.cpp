#include "config/AppConfig.h"

#include "config/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>

#include <memory>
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
        { QStringLiteral("pay/weChatUnifiedOrderUrl"), QStringLiteral("https://api.mch.weixin.qq.com/pay/unifiedorder") },
        { QStringLiteral("pages/purse"), QStringLiteral("vltBusinessServer/project/foreground/purse/index.do") },
        { QStringLiteral("pages/onlineShop"), QStringLiteral("vltBusinessServer/project/foreground/article/shop.do") },
        { QStringLiteral("pages/nearbyService"), QStringLiteral("vltBusinessServer/project/foreground/article/nearby.do") },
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

State& state()
{
    auto& slot = cached();
    if (!slot) {
        State s;
        const QString home = qEnvironmentVariable("VELTO_HOME");
        s.dataRoot = home.isEmpty() ? xdgData(QStringLiteral("velto")) : home;
        // Owner-only, what earlier versions left with the umask's modes included.
        OwnerOnly::makeFolder(s.dataRoot);
        OwnerOnly::restrictTree(s.dataRoot);
        const QString ini = s.dataRoot + QStringLiteral("/velto.ini");
        if (QFile::exists(ini))
            s.file = std::make_unique<QSettings>(ini, QSettings::IniFormat);
        slot = std::move(s);
    }
    return *slot;
}

} // namespace

QString AppConfig::dataRoot()
{
    return state().dataRoot;
}

QString AppConfig::documentsDir()
{
    const QString dir = dataRoot() + QStringLiteral("/Documents");
    if (!QDir(dir).exists())
        OwnerOnly::makeFolder(dir);
    return dir;
}

QString AppConfig::pasteboardDir()
{
    const QString env = qEnvironmentVariable("VELTO_PASTEBOARDS");
    const QString dir = env.isEmpty() ? xdgData(QStringLiteral("velto-pasteboards")) : env;
    State& s = state();
    if (s.pasteboardDir != dir || !QDir(dir).exists()) {
        OwnerOnly::makeFolder(dir);
        OwnerOnly::restrictTree(dir);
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
