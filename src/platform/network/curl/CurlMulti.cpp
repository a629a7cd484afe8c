#include "CurlMulti.h"

#include "CurlExchange.h"

#include <QSocketNotifier>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int localPortOf(curl_socket_t socket)
{
    sockaddr_storage address {};
    socklen_t size = sizeof(address);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return -1;
}

} // namespace

// The notifiers of one socket; a direction libcurl does not wait for is disabled.
struct CurlMulti::Watch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

CurlMulti::CurlMulti()
    : multi(curl_multi_init())
{
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, connectionsPerServer);
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti()
{
    for (CURL* easy : std::as_const(spares))
        curl_easy_cleanup(easy);
    // Every exchange is gone by now; this closes the kept connections.
    curl_multi_cleanup(multi);
}

CURL* CurlMulti::takeHandle()
{
    if (spares.isEmpty())
        return curl_easy_init();
    CURL* easy = spares.takeLast();
    curl_easy_reset(easy); // nothing of the exchange before
    return easy;
}

void CurlMulti::giveBack(CURL* easy)
{
    if (spares.size() < sparesKept)
        spares.append(easy);
    else
        curl_easy_cleanup(easy);
}

void CurlMulti::add(CurlExchange* exchange)
{
    transfers.insert(exchange->handle(), exchange);
    curl_multi_add_handle(multi, exchange->handle());
}

void CurlMulti::runDue()
{
    if (timer.isActive() && timer.remainingTime() == 0) {
        timer.stop();
        act(CURL_SOCKET_TIMEOUT, 0);
    }
}

void CurlMulti::keepSockets(CURL* easy)
{
    // A connection outlives the transfer that opened it: its socket is closed through the multi.
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlMulti::onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

curl_socket_t CurlMulti::openSocket(const curl_sockaddr& address)
{
    const curl_socket_t socket = ::socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
    if (socket != CURL_SOCKET_BAD)
        sockets.insert(socket, -1);
    return socket;
}

int CurlMulti::onCloseSocket(void* self, curl_socket_t socket)
{
    static_cast<CurlMulti*>(self)->sockets.remove(socket);
    return ::close(socket);
}

bool CurlMulti::keptConnectionHoldsBytes(int localPort)
{
    // Connections to different servers may share a local port: any of them readable counts (at
    // worst the request goes on a new connection).
    bool holds = false;
    for (auto socket = sockets.begin(); socket != sockets.end(); ++socket) {
        if (*socket <= 0)
            *socket = localPortOf(socket.key()); // 0 until the socket is connecting
        pollfd readable { socket.key(), POLLIN, 0 };
        if (*socket == localPort && poll(&readable, 1, 0) != 0)
            holds = true;
    }
    return holds;
}

void CurlMulti::remove(CurlExchange* exchange)
{
    if (transfers.remove(exchange->handle()))
        curl_multi_remove_handle(multi, exchange->handle());
}

int CurlMulti::onSocket(CURL*, curl_socket_t socket, int what, void* self, void* watch)
{
    static_cast<CurlMulti*>(self)->watch(socket, what, static_cast<Watch*>(watch));
    return 0;
}

int CurlMulti::onTimer(CURLM*, long timeoutMs, void* self)
{
    QTimer& timer = static_cast<CurlMulti*>(self)->timer;
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what, Watch* watch)
{
    // Called from inside libcurl, maybe from a notifier's own signal: notifiers are disabled at
    // once and deleted from the event loop.
    if (what == CURL_POLL_REMOVE) {
        if (watch) {
            for (QSocketNotifier* notifier : { watch->read, watch->write }) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
            delete watch;
        }
        curl_multi_assign(multi, socket, nullptr);
        return;
    }
    if (!watch) {
        watch = new Watch;
        watch->read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
        watch->write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, this);
        connect(watch->read, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_IN); });
        connect(watch->write, &QSocketNotifier::activated, this, [this, socket] { act(socket, CURL_CSELECT_OUT); });
        curl_multi_assign(multi, socket, watch);
    }
    watch->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(multi, socket, events, &running);
    takeFinished();
}

void CurlMulti::takeFinished()
{
    // One message at a time: an exchange's handler may end other exchanges, whose messages
    // libcurl then drops.
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        if (CurlExchange* exchange = transfers.value(easy))
            exchange->transferDone(result);
    }
}
