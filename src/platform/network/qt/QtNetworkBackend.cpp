#include "QtNetworkBackend.h"

#include "HttpConnections.h"
#include "HttpExchange.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkInformation>

#include <thread>
#include <utility>

namespace {

QtNetworkBackend* theBackend = nullptr;

void closeTheBackend()
{
    if (theBackend)
        theBackend->closeAll();
}

} // namespace

HttpConnections* QtNetworkBackend::connections()
{
    if (!shared) {
        // Closed among the application's post routines, while the application object and its
        // event dispatcher still stand, so every socket closes cleanly at exit.
        shared = new HttpConnections;
        theBackend = this;
        qAddPostRoutine(closeTheBackend);
    }
    return shared;
}

void QtNetworkBackend::closeAll()
{
    const auto exchanges = std::exchange(open, {});
    for (const QPointer<HttpExchange>& exchange : exchanges)
        delete exchange.data();
    delete shared.data();
}

quint64 QtNetworkBackend::start(const Request& request, QObject* context, Handler handler)
{
    const quint64 id = ++lastId;
    QPointer<QObject> alive(context);
    HttpConnections* pool = connections();
    auto* exchange
        = new HttpExchange(request, pool, [this, id, alive, handler = std::move(handler)](const Response& response) {
              HttpExchange* finished = open.take(id);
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

void QtNetworkBackend::abort(quint64 id)
{
    // Deleted now: its connection closes at once and its handler is never called.
    delete open.take(id).data();
}

NetworkBackend::Response QtNetworkBackend::exchangeBlocking(const Request& request)
{
    Response response;
    std::thread worker([&] {
        HttpConnections own;
        QEventLoop loop;
        HttpExchange exchange(request, &own, [&](const Response& answer) {
            response = answer;
            loop.quit();
        });
        exchange.start();
        loop.exec();
    });
    worker.join();
    return response;
}

bool QtNetworkBackend::reachable()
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
    static QtNetworkBackend backend;
    return &backend;
}
