#include "platform/crypto/Crypto.h"

#include "platform/crypto/CryptoBackend.h"
#include "platform/kit/PluginModule.h"

#include <mutex>

CryptoBackend* Crypto::backend()
{
    // Safe from any thread; the module is looked for once.
    static std::once_flag once;
    static CryptoBackend* loaded = nullptr;
    std::call_once(once, [] {
        static PluginModule module(PluginModule::pathOf(QStringLiteral("velto-crypto.so")));
        const auto create = reinterpret_cast<CryptoBackend::CreateFunction>(module.resolve(CryptoBackend::entryPoint));
        if (create)
            loaded = create(CryptoBackend::interfaceVersion);
        if (!loaded)
            qWarning("crypto: no ciphers or signatures (%s)",
                qPrintable(create ? QStringLiteral("the crypto module is of another version") : module.errorString()));
    });
    return loaded;
}
