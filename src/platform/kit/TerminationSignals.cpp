/*
 * Routes SIGTERM, SIGINT and SIGHUP into the event loop through a socket pair. The handler writes
 * a byte to one end. A socket notifier on the other end, owned through the application object,
 * then runs onSignal, which empties the socket and quits the loop.
 */
#include "platform/kit/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Both ends are -1 until install succeeds; the read end doubles as the "already installed" flag.
int signalFds[2] = { -1, -1 };

void handleSignal(int)
{
    const char byte = 1;
    // Async-signal-safe; a full socket means a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(signalFds[1], &byte, 1);
}
} // namespace

TerminationSignals::TerminationSignals(int fd)
    : QObject(QCoreApplication::instance())
    , readFd(fd)
{
    // The notifier is parented to this object, which is parented to the application, so it lives
    // as long as the application.
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignal);
}

bool TerminationSignals::install()
{
    if (signalFds[0] >= 0)
        return true;
    if (!QCoreApplication::instance())
        return false;
    // Non-blocking, so the handler's write never stalls when the socket is full and the drain loop
    // stops once it is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalFds) != 0)
        return false;
    // Not stored anywhere: the application instance owns it as its parent.
    new TerminationSignals(signalFds[0]);
    struct sigaction action {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0)
        return false;
    // Started with SIGHUP ignored (nohup), the program outlives its terminal as it was asked to.
    struct sigaction hangUp {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) != 0)
        return false;
    // An ignored SIGHUP is left alone and counts as success.
    return hangUp.sa_handler == SIG_IGN || ::sigaction(SIGHUP, &action, nullptr) == 0;
}

void TerminationSignals::onSignal()
{
    char buffer[16];
    // Reading until empty folds several signals into a single quit.
    while (::read(readFd, buffer, sizeof buffer) > 0) { }
    QCoreApplication::quit();
}
