#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A server on 127.0.0.1 (port 0) that answers every request with an HTTP/1.1 200 (or 407) and then floods
// the client in one of several ways (the kind), as fast as the socket takes the bytes, until the
// client closes the connection. It runs on threads of its own, so it keeps sending whatever the
// test's event loop does, and it counts the connections the client has closed.
class FloodServer {
public:
    enum Kind {
        Body, // "Connection: close", no length, body bytes without end
        HeaderLine, // one header line without end
        HeaderLines, // short header lines without end
        SlowHeaderLines, // short header lines without end, one every 20 ms
        InterimAnswers, // "100 Continue" answers without end
        GzipBomb, // about 1 MB of gzip that expands to 1 GiB, with its length
        DeflateBomb, // the same as "deflate" (zlib format)
        ChunkExtensions, // chunks of one byte, each with a 4000-byte extension, without end
        // As a proxy: "407 Proxy Authentication Required" (Proxy-Authenticate: Basic) to any request,
        ProxyAuthLength, // declaring a body of 10 GB, body bytes without end
        ProxyAuthChunked, // with a chunked body without end
        Fixed, // the answer given, once on each connection (the constructor that takes it)
    };

    explicit FloodServer(Kind kind = Body);
    // Answers every request with these bytes, then waits for the client to close the connection.
    explicit FloodServer(const QByteArray& answer);
    ~FloodServer();
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    [[nodiscard]] QString baseUrl() const; // "http://127.0.0.1:PORT/"

    std::atomic<int> connections { 0 };
    std::atomic<int> closedByClient { 0 }; // connections whose client hung up
    std::atomic<qint64> bytesSent { 0 };
    // CPU time the server's own threads used, so that a benchmark can leave it out of the process's.
    [[nodiscard]] double cpuSeconds() const { return double(cpuNs) / 1e9; }

    // A compressed stream of 1 GiB of zeros in about 1 MB: gzip, or zlib's format when gzip is false.
    [[nodiscard]] static QByteArray bomb(bool gzip);

private:
    void listen();
    void acceptLoop();
    void flood(int socket);

    Kind kind;
    QByteArray compressed; // the bomb kinds' body, or the fixed answer
    int listener = -1;
    quint16 port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<qint64> cpuNs { 0 };
    std::thread acceptor;
    std::mutex workersLock;
    std::vector<std::thread> workers;
};
