/*
 * Gets the velto-network.so module's backend through PluginModule, with a failure message.
 */
#include "platform/network/Network.h"

#include "platform/kit/PluginModule.h"
#include "platform/network/NetworkBackend.h"

NetworkBackend* Network::backend()
{
    return PluginModule::sharedBackend<NetworkBackend>("velto-network.so", "network: no server can be reached");
}
