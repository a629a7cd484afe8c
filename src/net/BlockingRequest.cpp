#include "net/BlockingRequest.h"

#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"

namespace {
constexpr int sendTimeoutMs = 5000;
} // namespace

QByteArray BlockingRequest::httpSend(const QString& url, const QString& method, const QString& data)
{
    NetworkBackend* network = Network::backend();
    if (!network)
        return QByteArray();
    NetworkBackend::Request request;
    request.method = method.toUtf8();
    request.url = QUrl(url);
    request.headers = { { "Content-Type", "text/xml" }, { "charset", "UTF-8" } };
    request.body = data.toUtf8();
    request.transferTimeoutMs = sendTimeoutMs;
    request.deadlineMs = sendTimeoutMs;
    // On a thread of its own, so the caller's thread blocks without running its own events. An
    // HTTP answer that came whole counts whatever its status; only a failed exchange gives no body.
    const NetworkBackend::Response response = network->exchangeBlocking(request);
    return response.complete ? response.body : QByteArray();
}
