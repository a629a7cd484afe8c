#include "QtNetworkBackend.h"

#include "ReplyGuard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <thread>

namespace {

QNetworkRequest networkRequest(const NetworkBackend::Request& request)
{
    QNetworkRequest out(request.url);
    if (request.fromServerOnly) {
        out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    out.setTransferTimeout(request.transferTimeoutMs);
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    return out;
}

QNetworkReply* send(QNetworkAccessManager* manager, const NetworkBackend::Request& request)
{
    const QNetworkRequest out = networkRequest(request);
    if (request.method == "GET" && request.body.isEmpty())
        return manager->get(out);
    if (request.method == "POST")
        return manager->post(out, request.body);
    return manager->sendCustomRequest(out, request.method, request.body);
}

// What a finished reply came to; the body is read only from a completed answer.
NetworkBackend::Response responseOf(QNetworkReply* reply)
{
    NetworkBackend::Response response;
    response.networkError = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.hasHttpStatus = status.isValid();
    response.httpStatus = status.toInt();
    response.limitPassed = ReplyGuard::limitPassed(reply);
    response.errorString = reply->errorString();
    response.body = ReplyGuard::takeBody(reply);
    if (response.body.isNull())
        response.body = QByteArray("");
    return response;
}

// The manager made for the application object, until that object goes.
QPointer<QNetworkAccessManager> applicationManager;

void deleteApplicationManager()
{
    delete applicationManager.data();
}

} // namespace

QNetworkAccessManager* QtNetworkBackend::manager()
{
    if (!shared) {
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        // Deleted among the application's post routines, while the application object still
        // stands: as one of its children it would go after the application has cleared itself, and
        // an event its network thread delivers then crashes the process on exit.
        applicationManager = shared;
        qAddPostRoutine(deleteApplicationManager);
    }
    return shared;
}

quint64 QtNetworkBackend::start(const Request& request, QObject* context, Handler handler)
{
    QNetworkReply* reply = send(manager(), request);
    const quint64 id = ++lastId;
    ReplyGuard::guard(reply, request.maxBytes, request.deadlineMs);
    open.insert(id, reply);
    // A context that goes away takes its unfinished exchange with it.
    QObject::connect(context, &QObject::destroyed, reply, [this, id] { abort(id); });
    QObject::connect(reply, &QNetworkReply::finished, context, [this, id, reply, handler = std::move(handler)] {
        if (open.take(id) != reply)
            return;
        reply->deleteLater();
        if (handler)
            handler(responseOf(reply));
    });
    return id;
}

void QtNetworkBackend::abort(quint64 id)
{
    QNetworkReply* reply = open.take(id);
    if (!reply)
        return;
    // Deleted now, not later: at exit no event loop runs again, and replies left for the manager's
    // own teardown leave its HTTP thread and their connections behind. The reply keeps its signals:
    // its abort tells Qt's network thread to close the connection through one of them (this
    // exchange's own finished handler ignores it, the id being gone).
    reply->abort();
    delete reply;
}

NetworkBackend::Response QtNetworkBackend::exchangeBlocking(const Request& request)
{
    Response response;
    std::thread worker([&] {
        QNetworkAccessManager local;
        QNetworkReply* reply = send(&local, request);
        ReplyGuard::guard(reply, request.maxBytes, request.deadlineMs);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        response = responseOf(reply);
        delete reply;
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
