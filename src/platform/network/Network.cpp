#include "platform/network/Network.h"

#include "platform/kit/PluginModule.h"
#include "platform/network/NetworkBackend.h"

#include <mutex>

NetworkBackend* Network::backend()
{
    static std::once_flag once;
    static NetworkBackend* loaded = nullptr;
    std::call_once(once, [] {
        static PluginModule module(PluginModule::pathOf(QStringLiteral("velto-network.so")));
        const auto create
            = reinterpret_cast<NetworkBackend::CreateFunction>(module.resolve(NetworkBackend::entryPoint));
        if (create)
            loaded = create(NetworkBackend::interfaceVersion);
        if (!loaded)
            qWarning("network: no server can be reached (%s)",
                qPrintable(create ? QStringLiteral("the network module is of another version") : module.errorString()));
    });
    return loaded;
}
