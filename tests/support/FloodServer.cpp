/*
 * Runs a hostile HTTP server on the loopback with raw sockets and threads. listen binds port 0,
 * learns the port it was given and starts the acceptor thread, which gives each accepted
 * connection a worker running flood. A worker reads the request head, sends the kind's first bytes
 * and then repeats its piece, if any, until the client hangs up or stopping is set. Every thread
 * polls with a short timeout so that the destructor's flag ends it, and adds its CPU time to
 * cpuNs.
 */
#include "FloodServer.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace {

constexpr int kPollMs = 50; // how often a waiting thread looks at the stop flag

// CPU time of the calling thread only, in nanoseconds.
qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What the server sends first, and then again and again (an empty piece: nothing more).
std::pair<QByteArray, QByteArray> answerOf(FloodServer::Kind kind, const QByteArray& compressed)
{
    const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray proxyAuth = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=x\r\n";
    switch (kind) {
    case FloodServer::Body:
        return { status + "Connection: close\r\n\r\n", QByteArray(64 * 1024, '[') };
    case FloodServer::HeaderLine:
        // The header value is left open, so it grows by 64 KiB with each piece.
        return { status + "X-Big: ", QByteArray(64 * 1024, 'a') };
    case FloodServer::HeaderLines:
        return { status, QByteArray("X-N: a\r\n").repeated(8192) };
    case FloodServer::SlowHeaderLines:
        return { status, QByteArray("X-N: a\r\n") };
    case FloodServer::InterimAnswers:
        // No first bytes: flood sends the piece itself first.
        return { QByteArray(), QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(2048) };
    case FloodServer::ChunkExtensions:
        // Each piece is 16 chunks of size 1, each with a 4000-byte extension and the one-byte data
        // "[".
        return { status + "Transfer-Encoding: chunked\r\n\r\n",
            ("1;" + QByteArray(4000, 'x') + "\r\n[\r\n").repeated(16) };
    case FloodServer::ProxyAuthLength:
        return { proxyAuth + "Content-Length: 10000000000\r\n\r\n", QByteArray(64 * 1024, 'x') };
    case FloodServer::ProxyAuthChunked:
        // The chunk size 4000 is hexadecimal: 0x4000 = 16384 bytes, matching the data that follows
        // it.
        return { proxyAuth + "Transfer-Encoding: chunked\r\n\r\n",
            ("4000\r\n" + QByteArray(0x4000, 'x') + "\r\n").repeated(4) };
    case FloodServer::Fixed:
        // An empty piece means the answer is sent once, and the worker then waits for the client.
        return { compressed, QByteArray() };
    case FloodServer::GzipBomb:
    case FloodServer::DeflateBomb:
        break;
    }
    // The bomb kinds send one complete response whose Content-Length is the compressed size, once
    // only.
    const QByteArray coding = kind == FloodServer::GzipBomb ? "gzip" : "deflate";
    return { status + "Content-Encoding: " + coding + "\r\nContent-Length: " + QByteArray::number(compressed.size())
            + "\r\n\r\n" + compressed,
        QByteArray() };
}

} // namespace

QByteArray FloodServer::bomb(bool gzip)
{
    // 1 MiB of zeros compressed after a full flush (which resets the history) gives the same bytes
    // every time: the stream is its first block, that block again 1023 times, an empty final block
    // and the check value of the whole 1 GiB.
    constexpr int mebibytes = 1024;
    QByteArray zeros(1024 * 1024, '\0');
    z_stream stream {};
    // Window bits 31 add a gzip wrapper and 15 a zlib one; the level and the memory level are both
    // 9.
    if (deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    const auto compress = [&stream, &zeros] {
        QByteArray out(64 * 1024, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
        stream.avail_in = uInt(zeros.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FULL_FLUSH);
        out.truncate(out.size() - stream.avail_out);
        return out;
    };
    const QByteArray first = compress();
    const QByteArray block = compress();
    deflateEnd(&stream);
    // The first output carries the stream header before the block that repeats, so the second
    // output must be its tail; otherwise the repetition does not hold and nothing is returned.
    if (!first.endsWith(block))
        return QByteArray();
    QByteArray out = first + block.repeated(mebibytes - 1);
    out += QByteArray("\x03\x00", 2); // final fixed-Huffman block, empty
    // gzip's trailer fields are little-endian, and zlib's Adler-32 is big-endian.
    const auto bytesOf = [](quint32 value, bool bigEndian) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[bigEndian ? 3 - i : i] = char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    const auto oneMiB = z_off_t(zeros.size());
    if (gzip) {
        const uLong block1
            = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.constData()), uInt(oneMiB));
        uLong whole = block1;
        // Combining the 1 MiB CRC 1023 more times gives the CRC of 1 GiB without passing over 1
        // GiB of data.
        for (int i = 1; i < mebibytes; ++i)
            whole = crc32_combine(whole, block1, oneMiB);
        // The gzip size field is the length modulo 2^32: 1024 << 20 = 1073741824, which fits.
        out += bytesOf(quint32(whole), false) + bytesOf(quint32((quint64(mebibytes) << 20) & 0xffffffffu), false);
    } else {
        const uLong block1
            = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.constData()), uInt(oneMiB));
        uLong whole = block1;
        for (int i = 1; i < mebibytes; ++i)
            whole = adler32_combine(whole, block1, oneMiB);
        out += bytesOf(quint32(whole), true);
    }
    return out;
}

FloodServer::FloodServer(const QByteArray& answer)
    : kind(Fixed)
    , compressed(answer)
{
    listen();
}

FloodServer::FloodServer(Kind kind)
    : kind(kind)
{
    if (kind == GzipBomb || kind == DeflateBomb)
        compressed = bomb(kind == GzipBomb);
    listen();
}

void FloodServer::listen()
{
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Binding port 0 lets the system choose, and getsockname reads back the port it chose. On any
    // failure port stays 0 and no thread starts.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] { acceptLoop(); });
}

FloodServer::~FloodServer()
{
    // The acceptor is joined before the workers, so no worker is added to the vector while it is
    // being walked.
    stopping = true;
    if (acceptor.joinable())
        acceptor.join();
    for (std::thread& worker : workers)
        worker.join();
    if (listener >= 0)
        ::close(listener);
}

QString FloodServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port); }

void FloodServer::acceptLoop()
{
    qint64 counted = threadCpuNs();
    while (!stopping) {
        const qint64 now = threadCpuNs();
        cpuNs += now - counted;
        counted = now;
        pollfd waiting { listener, POLLIN, 0 };
        // The 50 ms timeout keeps the stop flag checked even when no client connects.
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++connections;
        const std::lock_guard<std::mutex> lock(workersLock);
        // One thread per connection, so a stalled client does not hold up the others.
        workers.emplace_back([this, socket] { flood(socket); });
    }
}

void FloodServer::flood(int socket)
{
    // The request's head first; its content does not matter.
    QByteArray head;
    char in[4096];
    // Reading stops at the blank line that ends the head, at a closed connection or at an error;
    // the answer is attempted in each case.
    while (!stopping && !head.contains("\r\n\r\n")) {
        pollfd waiting { socket, POLLIN, 0 };
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const ssize_t got = ::recv(socket, in, sizeof(in), 0);
        if (got <= 0)
            break;
        head.append(in, got);
    }
    auto [out, piece] = answerOf(kind, compressed);
    if (out.isEmpty())
        out = piece;
    qsizetype offset = 0;
    qint64 counted = threadCpuNs();
    while (!stopping) {
        const qint64 now = threadCpuNs();
        cpuNs += now - counted;
        counted = now;
        if (offset == out.size()) {
            // All sent: wait for the client to hang up.
            pollfd waiting { socket, POLLIN, 0 };
            if (::poll(&waiting, 1, kPollMs) <= 0)
                continue;
            // Anything the client sends now is discarded; only end of stream or an error counts as
            // a hang-up.
            if (::recv(socket, in, sizeof(in), 0) <= 0) {
                ++closedByClient;
                break;
            }
            continue;
        }
        pollfd waiting { socket, POLLOUT, 0 };
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE, and MSG_DONTWAIT
        // keeps a partial send from blocking.
        const ssize_t sent
            = ::send(socket, out.constData() + offset, size_t(out.size() - offset), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent <= 0) {
            ++closedByClient; // reset or broken pipe: the client closed its end
            break;
        }
        bytesSent += sent;
        offset += sent;
        // After each full piece the same piece starts again from its beginning.
        if (offset == out.size() && !piece.isEmpty()) {
            out = piece;
            offset = 0;
            if (kind == SlowHeaderLines)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ::close(socket);
}
