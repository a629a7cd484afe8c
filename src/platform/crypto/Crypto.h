#pragma once

class CryptoBackend;

// The crypto module (velto-crypto.so, which links OpenSSL), loaded the first time a cipher or a
// signature is asked for, so that starting the application never loads libcrypto.
class Crypto {
public:
    // The module's backend; nullptr when the module is missing or of another version (logged once).
    static CryptoBackend* backend();
};
