#include "net/Provider.h"

#include "platform/kit/Reachability.h"
#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"
#include "platform/network/WebAddress.h"

#include <QDebug>
#include <QUrl>

Provider::Provider(QObject* parent)
    : QObject(parent)
    , maxBytes(NetworkBackend::dataAnswerMaxBytes)
    , deadlineMs(NetworkBackend::deadlineMs)
{
}

Provider::~Provider()
{
    // The owner is gone: open requests end here and answer nobody.
    const auto exchanges = taskArray.keys();
    taskArray.clear();
    if (NetworkBackend* network = exchanges.isEmpty() ? nullptr : Network::backend())
        for (quint64 id : exchanges)
            network->abort(id);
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
    // 1. Offline (this server cannot be reached): answer at once, send nothing.
    const QUrl url(task->url, QUrl::StrictMode);
    if (checkNet && Reachability::reachabilityForInternetConnection().reachabilityOfServer(url.host()) == 0) {
        answer(task, 1, {});
        return;
    }

    // 2. Fresh from the server, 60-second time-out.
    if (!WebAddress::isFetchable(url)) {
        answer(task, 1, {});
        return;
    }
    NetworkBackend* network = Network::backend();
    if (!network) {
        answer(task, 1, {});
        return;
    }
    NetworkBackend::Request request;
    request.url = url;
    request.transferTimeoutMs = timeoutMs;
    request.maxBytes = maxBytes;
    request.deadlineMs = deadlineMs;
    // 3. A desktop process keeps running in the background, so canBRun needs nothing here.
    Q_UNUSED(canBRun);

    // 4.-5. Business calls carry the JSON headers; a body without them is a form post.
    const bool post = !postData.isNull() || task->isPostRequest;
    if (task->isPostRequest) {
        request.headers = { { "Accept", "application/json" }, { "Content-Type", "application/json; charset=utf-8" } };
    } else if (post) {
        request.headers = { { "Content-Type", "application/x-www-form-urlencoded" } };
    }
    if (post) {
        request.method = "POST";
        request.body = postData.toUtf8();
    }

    // 6. Start the exchange. Each keeps this request's body apart from every other until it
    // finishes; redirects are followed inside, so only the final response's body arrives.
    auto id = std::make_shared<quint64>(0);
    *id = network->start(request, this, [this, id](const NetworkBackend::Response& response) {
        const NetRequestPtr finished = taskArray.take(*id);
        if (!finished)
            return;
        // An answer that came whole is a completed exchange, whatever its status (the delegate
        // reads the body); only a failure below HTTP, or a bound passed, is code 1.
        if (!response.complete) {
            qWarning().noquote() << "-----------------didFailWithError------------------";
            qWarning().noquote() << QStringLiteral("-----------%1").arg(response.errorString);
            answer(finished, 1, {});
            return;
        }
        // This request's own receive buffer: the whole body, empty when none came.
        answer(finished, 0, std::any(response.body));
    });
    taskArray.insert(*id, task);
}

void Provider::answer(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    // The delegate may release this client while it handles the answer: nothing of the client is
    // touched after the call.
    const std::shared_ptr<void> alive = delegateLife.lock();
    if (alive && delegate)
        delegate->onProviderResponse(task, responseCode, result);
}
