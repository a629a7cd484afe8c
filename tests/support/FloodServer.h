#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A server on 127.0.0.1 (port 0) that answers every request with an HTTP/1.1 200, "Connection:
// close" and no length, then sends body bytes as fast as the socket takes them until the client
// closes the connection. It runs on threads of its own, so it keeps sending whatever the test's
// event loop does, and it counts the connections the client has closed.
class FloodServer {
public:
    FloodServer();
    ~FloodServer();
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    [[nodiscard]] QString baseUrl() const; // "http://127.0.0.1:PORT/"

    std::atomic<int> connections { 0 };
    std::atomic<int> closedByClient { 0 }; // connections whose client hung up
    std::atomic<qint64> bytesSent { 0 };
    // CPU time the server's own threads used, so that a benchmark can leave it out of the process's.
    [[nodiscard]] double cpuSeconds() const { return double(cpuNs) / 1e9; }

private:
    void acceptLoop();
    void flood(int socket);

    int listener = -1;
    quint16 port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<qint64> cpuNs { 0 };
    std::thread acceptor;
    std::mutex workersLock;
    std::vector<std::thread> workers;
};
