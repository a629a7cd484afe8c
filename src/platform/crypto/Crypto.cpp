/*
 * Hands out the crypto module's backend through PluginModule::sharedBackend, naming the module
 * file and the message for when it cannot be loaded.
 */
#include "platform/crypto/Crypto.h"

#include "platform/crypto/CryptoBackend.h"
#include "platform/kit/PluginModule.h"

CryptoBackend* Crypto::backend()
{
    return PluginModule::sharedBackend<CryptoBackend>("velto-crypto.so", "crypto: no ciphers or signatures");
}
