#include "CurlNetworkBackend.h"

#include "CurlExchange.h"
#include "CurlMulti.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkInformation>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <utility>

namespace {

CurlNetworkBackend* theBackend = nullptr;

// libcurl opens the file SSLKEYLOGFILE names when it starts (curl_global_init) and writes every
// TLS session's secrets to it, a debugging aid kept as it is; the file is made its owner's only
// first (a file of another user's, or no plain file, is left as it is).
void keepKeyLogOwnerOnly()
{
    const QByteArray path = qgetenv("SSLKEYLOGFILE");
    if (path.isEmpty())
        return;
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    if (file < 0)
        return;
    struct stat status { };
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid())
        fchmod(file, 0600);
    ::close(file);
}

void closeTheBackend()
{
    if (theBackend)
        theBackend->closeAll();
}

} // namespace

CurlNetworkBackend::CurlNetworkBackend()
{
    keepKeyLogOwnerOnly();
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlMulti* CurlNetworkBackend::connections()
{
    if (!shared) {
        // Closed among the application's post routines, while the application object and its
        // event dispatcher still stand, so every connection closes cleanly at exit.
        shared = new CurlMulti;
        theBackend = this;
        qAddPostRoutine(closeTheBackend);
    }
    return shared;
}

void CurlNetworkBackend::closeAll()
{
    const auto exchanges = std::exchange(open, {});
    for (const QPointer<CurlExchange>& exchange : exchanges)
        delete exchange.data();
    delete shared.data();
}

quint64 CurlNetworkBackend::start(const Request& request, QObject* context, Handler handler)
{
    const quint64 id = ++lastId;
    QPointer<QObject> alive(context);
    auto* exchange = new CurlExchange(
        request, connections(), [this, id, alive, handler = std::move(handler)](const Response& response) {
            CurlExchange* finished = open.take(id);
            if (!finished)
                return;
            finished->deleteLater();
            if (alive && handler)
                handler(response);
        });
    open.insert(id, exchange);
    // A context that goes away takes its unfinished exchange with it.
    QObject::connect(context, &QObject::destroyed, exchange, [this, id] { abort(id); });
    exchange->start();
    return id;
}

void CurlNetworkBackend::abort(quint64 id)
{
    // Deleted now: its connection closes at once and its handler is never called.
    delete open.take(id).data();
}

NetworkBackend::Response CurlNetworkBackend::exchangeBlocking(const Request& request)
{
    Response response;
    std::thread worker([&] {
        CurlMulti own;
        QEventLoop loop;
        CurlExchange exchange(request, &own, [&](const Response& answer) {
            response = answer;
            loop.quit();
        });
        exchange.start();
        loop.exec();
    });
    worker.join();
    return response;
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

extern "C" Q_DECL_EXPORT NetworkBackend* velto_network_create(int version)
{
    if (version != NetworkBackend::interfaceVersion)
        return nullptr;
    static CurlNetworkBackend backend;
    return &backend;
}
