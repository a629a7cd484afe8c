#include "FloodServer.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

constexpr int kPollMs = 50; // how often a waiting thread looks at the stop flag

qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

FloodServer::FloodServer()
{
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] { acceptLoop(); });
}

FloodServer::~FloodServer()
{
    stopping = true;
    if (acceptor.joinable())
        acceptor.join();
    for (std::thread& worker : workers)
        worker.join();
    if (listener >= 0)
        ::close(listener);
}

QString FloodServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

void FloodServer::acceptLoop()
{
    qint64 counted = threadCpuNs();
    while (!stopping) {
        const qint64 now = threadCpuNs();
        cpuNs += now - counted;
        counted = now;
        pollfd waiting { listener, POLLIN, 0 };
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++connections;
        const std::lock_guard<std::mutex> lock(workersLock);
        workers.emplace_back([this, socket] { flood(socket); });
    }
}

void FloodServer::flood(int socket)
{
    // The request's head first; its content does not matter.
    QByteArray head;
    char in[4096];
    while (!stopping && !head.contains("\r\n\r\n")) {
        pollfd waiting { socket, POLLIN, 0 };
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const ssize_t got = ::recv(socket, in, sizeof(in), 0);
        if (got <= 0)
            break;
        head.append(in, got);
    }
    QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
    const QByteArray piece(64 * 1024, '[');
    qsizetype offset = 0;
    qint64 counted = threadCpuNs();
    while (!stopping) {
        const qint64 now = threadCpuNs();
        cpuNs += now - counted;
        counted = now;
        pollfd waiting { socket, POLLOUT, 0 };
        if (::poll(&waiting, 1, kPollMs) <= 0)
            continue;
        const ssize_t sent = ::send(socket, out.constData() + offset, size_t(out.size() - offset), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent <= 0) {
            ++closedByClient; // reset or broken pipe: the client closed its end
            break;
        }
        bytesSent += sent;
        offset += sent;
        if (offset == out.size()) {
            out = piece;
            offset = 0;
        }
    }
    ::close(socket);
}
