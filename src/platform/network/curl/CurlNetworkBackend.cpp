#include "CurlNetworkBackend.h"

#include "CurlMulti.h"
#include "NetworkState.h"

#include "config/OwnerOnly.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QNetworkInformation>
#include <QPointer>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <optional>
#include <utility>

namespace {

CurlNetworkBackend* theBackend = nullptr;

// libcurl opens the file SSLKEYLOGFILE names when it starts (curl_global_init) and writes every
// TLS session's secrets to it, a debugging aid kept only for a plain file of the user's own, made
// owner-only first. Anything else (a link, a FIFO whose open would block the start, another
// user's file) is not handed to libcurl: the variable is dropped with one log line.
void keepKeyLogOwnerOnly()
{
    const QByteArray path = qgetenv("SSLKEYLOGFILE");
    if (path.isEmpty())
        return;
    const int file = ::open(
        path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat status { };
    const bool ownPlainFile = file >= 0 && fstat(file, &status) == 0 && OwnerOnly::isOwnFile(status);
    if (ownPlainFile)
        fchmod(file, 0600);
    if (file >= 0)
        ::close(file);
    if (!ownPlainFile) {
        qWarning("SSLKEYLOGFILE is not used: it names no plain file of this user's");
        qunsetenv("SSLKEYLOGFILE");
    }
}

void stopTheBackend()
{
    if (theBackend)
        theBackend->stop();
}

NetworkBackend::Response failure(const QString& why, bool limitPassed = false)
{
    NetworkBackend::Response response;
    response.limitPassed = limitPassed;
    response.errorString = why;
    response.body = QByteArray("");
    return response;
}

NetworkBackend::Response deadlinePassed(const QUrl& url)
{
    qWarning().noquote() << "request ended: deadline passed" << url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    return failure(QStringLiteral("Request ended: deadline passed"), true);
}

} // namespace

// start()'s side of an exchange, on the caller's thread: the handler, its context (none when
// start() was given none: then the handler is never held back), and the deadline's timer (a timer
// of the ticket itself, the cheapest the caller's event loop has).
class CurlNetworkBackend::Ticket : public QObject {
public:
    Ticket(CurlNetworkBackend* backend, quint64 id, QObject* context, Handler handler, const QUrl& url)
        : context(context)
        , withContext(context != nullptr)
        , handler(std::move(handler))
        , url(url)
        , backend(backend)
        , id(id)
    {
    }
    void startDeadline(int ms) { deadline = startTimer(qMax(0, ms), Qt::PreciseTimer); }

    QPointer<QObject> context;
    const bool withContext;
    Handler handler;
    QUrl url;

protected:
    void timerEvent(QTimerEvent*) override
    {
        killTimer(std::exchange(deadline, 0));
        backend->endAtDeadline(id); // deletes this ticket
    }

private:
    CurlNetworkBackend* const backend;
    const quint64 id;
    int deadline = 0;
};

// The network thread's side: the open exchanges by id, on the thread's one multi handle (made there
// by the first exchange). An exchange whose caller is done with it (Stop::due) ends without an answer.
class CurlNetworkBackend::Transfers : public QObject {
public:
    explicit Transfers(NetworkState* state)
        : state(state)
    {
    }
    void begin(quint64 id, const Request& request, const std::shared_ptr<const CurlExchange::Stop>& stop,
        CurlExchange::Done done)
    {
        if (stop->due())
            return;
        if (!multi)
            multi = std::make_unique<CurlMulti>();
        auto* exchange = new CurlExchange(
            request, multi.get(), state, stop, [this, id, stop, done = std::move(done)](const Response& response) {
                CurlExchange* ended = exchanges.take(id);
                if (!ended)
                    return;
                ended->deleteLater();
                if (!stop->due())
                    done(response);
            });
        exchanges.insert(id, exchange);
        exchange->start();
        multi->runDue(); // the request goes out now, not a turn of the loop later
    }
    // Its connection closes at once.
    void end(quint64 id) { delete exchanges.take(id); }
    void closeAll()
    {
        qDeleteAll(std::exchange(exchanges, {}));
        multi.reset();
    }

private:
    NetworkState* const state;
    std::unique_ptr<CurlMulti> multi;
    QHash<quint64, CurlExchange*> exchanges;
};

CurlNetworkBackend::CurlNetworkBackend()
    : state(new NetworkState)
    , thread(new QThread)
    , transfers(new Transfers(state))
{
    keepKeyLogOwnerOnly();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    thread->setObjectName(QStringLiteral("velto-network"));
    transfers->moveToThread(thread);
    thread->start();
    theBackend = this;
    if (QCoreApplication::instance())
        qAddPostRoutine(stopTheBackend);
}

quint64 CurlNetworkBackend::start(const Request& request, QObject* context, Handler handler)
{
    if (!QAbstractEventDispatcher::instance()) {
        qWarning("network: start() on a thread without a Qt event loop, where no answer could come: the exchange "
                 "fails at once");
        if (handler)
            handler(failure(QStringLiteral("No event loop on the calling thread")));
        return 0;
    }
    const quint64 id = ++lastId;
    auto* ticket = new Ticket(this, id, context, std::move(handler), request.url);
    const Open entry { std::make_shared<CurlExchange::Stop>(request.deadlineMs), ticket };
    if (!post(id, request, entry, [this, id](const Response& response) { deliver(id, response); })) {
        delete ticket; // the program is ending: nothing is answered any more
        return 0;
    }
    // A context that goes away takes its unfinished exchange with it.
    if (context)
        QObject::connect(context, &QObject::destroyed, ticket, [this, id] { abort(id); });
    ticket->startDeadline(request.deadlineMs);
    return id;
}

void CurlNetworkBackend::abort(quint64 id)
{
    const Open entry = take(id);
    if (!entry.stop)
        return;
    end(entry, id);
    if (entry.ticket && entry.ticket->thread() == QThread::currentThread())
        delete entry.ticket;
    else if (entry.ticket)
        entry.ticket->deleteLater();
}

NetworkBackend::Response CurlNetworkBackend::exchangeBlocking(const Request& request)
{
    struct Waiting {
        std::mutex lock;
        std::condition_variable answered;
        std::optional<Response> response;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, request.deadlineMs));
    const auto waiting = std::make_shared<Waiting>();
    const quint64 id = ++lastId;
    const Open entry { std::make_shared<CurlExchange::Stop>(request.deadlineMs), nullptr };
    if (!post(id, request, entry, [waiting](const Response& response) {
            const std::lock_guard<std::mutex> guard(waiting->lock);
            waiting->response = response;
            waiting->answered.notify_all();
        }))
        return failure(QStringLiteral("The network module has ended"));
    {
        std::unique_lock<std::mutex> guard(waiting->lock);
        if (waiting->answered.wait_until(guard, until, [&waiting] { return waiting->response.has_value(); })) {
            take(id);
            return *waiting->response;
        }
    }
    if (take(id).stop)
        end(entry, id);
    return deadlinePassed(request.url);
}

bool CurlNetworkBackend::reachable()
{
    // Loading looks through the plugins: try once, not on every request.
    static const bool loaded = QNetworkInformation::instance()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    Q_UNUSED(loaded);
    const QNetworkInformation* info = QNetworkInformation::instance();
    return !(info && info->reachability() == QNetworkInformation::Reachability::Disconnected);
}

void CurlNetworkBackend::stop()
{
    QList<Ticket*> tickets;
    {
        const std::lock_guard<std::mutex> guard(lock);
        Transfers* ending = std::exchange(transfers, nullptr);
        if (!ending)
            return;
        for (const Open& entry : std::as_const(open)) {
            entry.stop->ended = true;
            if (entry.ticket)
                tickets.append(entry.ticket);
        }
        open.clear();
        QMetaObject::invokeMethod(
            ending,
            [ending] {
                ending->closeAll();
                ending->deleteLater();
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
    }
    for (Ticket* ticket : std::as_const(tickets)) {
        if (ticket->thread() == QThread::currentThread())
            delete ticket;
        else
            ticket->deleteLater();
    }
    // A thread still inside a library call (a lookup, say) is not waited for: the process ends
    // around it.
    if (thread->wait(QDeadlineTimer(exitWaitMs)))
        delete std::exchange(thread, nullptr);
    else
        qWarning("network: the network thread did not end within %d ms; the program ends without it", exitWaitMs);
}

bool CurlNetworkBackend::post(quint64 id, const Request& request, const Open& entry, CurlExchange::Done done)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!transfers)
        return false;
    open.insert(id, entry);
    QMetaObject::invokeMethod(
        transfers,
        [to = transfers, id, request, stop = entry.stop, done = std::move(done)]() mutable {
            to->begin(id, request, stop, std::move(done));
        },
        Qt::QueuedConnection);
    return true;
}

CurlNetworkBackend::Open CurlNetworkBackend::take(quint64 id)
{
    const std::lock_guard<std::mutex> guard(lock);
    return open.take(id);
}

// Ends the exchange's transfer: libcurl's loops see the mark at once, the network thread's loop
// takes the transfer out when it comes to the posted end.
void CurlNetworkBackend::end(const Open& entry, quint64 id)
{
    entry.stop->ended = true;
    const std::lock_guard<std::mutex> guard(lock);
    if (transfers)
        QMetaObject::invokeMethod(
            transfers, [to = transfers, id] { to->end(id); }, Qt::QueuedConnection);
}

// On the network thread: the answer goes to the ticket's thread, unless the exchange has been
// ended there meanwhile (the ticket is taken out under the same lock before it is deleted).
void CurlNetworkBackend::deliver(quint64 id, const Response& response)
{
    const std::lock_guard<std::mutex> guard(lock);
    if (Ticket* ticket = open.value(id).ticket)
        QMetaObject::invokeMethod(
            ticket, [this, id, response] { answer(id, response); }, Qt::QueuedConnection);
}

void CurlNetworkBackend::answer(quint64 id, const Response& response)
{
    if (Ticket* ticket = take(id).ticket)
        settle(ticket, response);
}

void CurlNetworkBackend::endAtDeadline(quint64 id)
{
    const Open entry = take(id);
    if (!entry.ticket)
        return;
    end(entry, id);
    settle(entry.ticket, deadlinePassed(entry.ticket->url));
}

// The ticket goes, then its handler runs, unless the context it was given is gone.
void CurlNetworkBackend::settle(Ticket* ticket, const Response& response)
{
    const QPointer<QObject> context = ticket->context;
    const bool held = ticket->withContext && !context;
    const Handler handler = std::move(ticket->handler);
    delete ticket;
    if (!held && handler)
        handler(response);
}

extern "C" Q_DECL_EXPORT NetworkBackend* velto_network_create(int version)
{
    if (version != NetworkBackend::interfaceVersion)
        return nullptr;
    // Never destroyed: at exit the network thread may still be inside a library call.
    static auto* const backend = new CurlNetworkBackend;
    return backend;
}
