#pragma once

class NetworkBackend;

// The network module (velto-network.so, which links Qt Network), loaded by the first exchange, so
// that starting the application never loads Qt Network and the libraries behind it. The application
// asks its servers only after the first screen has painted.
class Network {
public:
    // The module's backend; nullptr when the module is missing or of another version (logged once).
    static NetworkBackend* backend();
};
