#include "net/Provider.h"

#include "net/ReplyGuard.h"
#include "platform/kit/Reachability.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace {

// Errors below the HTTP layer (refused, reset, time-out, TLS, proxy, protocol) end an exchange as
// failed; an answer with an error status is a completed exchange.
bool isTransportFailure(QNetworkReply* reply)
{
    const int code = reply->error();
    if (code == QNetworkReply::NoError)
        return false;
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return true;
    return (code > 0 && code < 200) || (code >= 300 && code < 400);
}

} // namespace

Provider::Provider(QObject* parent)
    : QObject(parent)
    , maxBytes(ReplyGuard::dataAnswerMaxBytes)
    , deadlineMs(ReplyGuard::deadlineMs)
{
}

QNetworkAccessManager* Provider::sharedManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

Provider::~Provider()
{
    // The owner is gone: open requests end here and answer nobody. The replies are deleted now,
    // not later: at exit no event loop runs again, and replies left for the network manager's own
    // teardown leave its HTTP thread and their connections behind.
    const auto replies = taskArray.keys();
    taskArray.clear();
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
}

void Provider::setProviderDelegate(ProviderDelegate* newDelegate)
{
    delegate = newDelegate;
    delegateLife = newDelegate ? newDelegate->providerDelegateLife() : std::weak_ptr<void>();
}

ProviderDelegate* Provider::providerDelegate() const
{
    return delegateLife.expired() ? nullptr : delegate;
}

void Provider::getDataFromNet(const NetRequestPtr& task)
{
    getDataFromNet(task, QString(), false, true);
}

void Provider::getDataFromNet(const NetRequestPtr& task, bool checkNet)
{
    getDataFromNet(task, QString(), false, checkNet);
}

void Provider::getDataFromNet(const NetRequestPtr& task, const QString& postData)
{
    getDataFromNet(task, postData, false, true);
}

void Provider::getDataFromNet(const NetRequestPtr& task, const QString& postData, bool checkNet)
{
    getDataFromNet(task, postData, false, checkNet);
}

void Provider::getDataFromNetCanBRun(const NetRequestPtr& task, const QString& postData, bool canBRun)
{
    getDataFromNet(task, postData, canBRun, true);
}

void Provider::getDataFromNet(const NetRequestPtr& task, const QString& postData, bool canBRun, bool checkNet)
{
    if (!task)
        return;
    // 1. Offline: answer at once, send nothing.
    if (checkNet && Reachability::reachabilityForInternetConnection().currentReachabilityStatus() == 0) {
        answer(task, 1, {});
        return;
    }

    // 2. Fresh from the server, 60-second time-out.
    const QUrl url(task->url, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        answer(task, 1, {});
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(timeoutMs);
    // 3. A desktop process keeps running in the background, so canBRun needs nothing here.
    Q_UNUSED(canBRun);

    // 4.-5. Business calls carry the JSON headers; a body without them is a form post.
    const bool post = !postData.isNull() || task->isPostRequest;
    if (task->isPostRequest) {
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    } else if (post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    }

    // 6. Start the exchange.
    QNetworkReply* reply
        = post ? sharedManager()->post(request, postData.toUtf8()) : sharedManager()->get(request);
    if (!reply) {
        answer(task, 1, {});
        return;
    }
    // The reply keeps this request's body apart from every other until it finishes; redirects are
    // followed inside, so only the final response's body arrives.
    ReplyGuard::guard(reply, maxBytes, deadlineMs);
    taskArray.insert(reply, task);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
}

void Provider::onFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    auto it = taskArray.find(reply);
    if (it == taskArray.end())
        return;
    const NetRequestPtr task = *it;
    taskArray.erase(it);

    if (ReplyGuard::limitPassed(reply) || isTransportFailure(reply)) {
        qWarning().noquote() << "-----------------didFailWithError------------------";
        qWarning().noquote() << QStringLiteral("-----------%1").arg(reply->errorString());
        answer(task, 1, {});
        return;
    }
    // This request's own receive buffer: the whole body, empty when none came.
    QByteArray receivedData = reply->isOpen() ? reply->readAll() : QByteArray();
    if (receivedData.isNull())
        receivedData = QByteArray("");
    answer(task, 0, std::any(std::move(receivedData)));
}

void Provider::answer(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    // The delegate may release this client while it handles the answer: nothing of the client is
    // touched after the call.
    const std::shared_ptr<void> alive = delegateLife.lock();
    if (alive && delegate)
        delegate->onProviderResponse(task, responseCode, result);
}
