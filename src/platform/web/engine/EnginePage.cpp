#include "EnginePage.h"

#include "platform/web/WebEngineBackendClient.h"

#include <QWebEngineUrlRequestInfo>

namespace {
WebNavigationRequest::Type typeOf(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return WebNavigationRequest::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped:
        return WebNavigationRequest::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return WebNavigationRequest::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return WebNavigationRequest::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return WebNavigationRequest::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return WebNavigationRequest::Redirect;
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    return WebNavigationRequest::Other;
}

bool isFetched(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

QUrl withoutFragment(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment);
}

// The origin of an initiator ("scheme://host:port"); "null" for an opaque one, as browsers write it.
QUrl originOf(const QUrl& initiator)
{
    if (initiator.isEmpty() || initiator.host().isEmpty())
        return QUrl(QStringLiteral("null"));
    return initiator.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

// Navigations the engine drops by itself never reach the interceptor: past this many waiting, the
// oldest are forgotten.
constexpr qsizetype kMaxPending = 64;
} // namespace

EnginePage::EnginePage(WebEngineBackendClient* client, QObject* parent)
    : QWebEnginePage(parent)
    , client(client)
{
    setUrlRequestInterceptor(this);
}

void EnginePage::loadByApplication(const QUrl& url)
{
    applicationLoads.append(withoutFragment(url));
    if (applicationLoads.size() > kMaxPending)
        applicationLoads.removeFirst();
    load(url);
}

bool EnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (refused.removeOne(url))
        return false;
    WebNavigationRequest request;
    request.url = url;
    request.type = typeOf(type);
    request.isMainFrame = isMainFrame;
    if (isMainFrame) {
        // A redirect answers the main frame's navigation under way; anything else starts one.
        if (type == NavigationTypeRedirect && !mainFrameAddress.isEmpty() && mainFrameAddress != url)
            request.redirectedFrom = mainFrameAddress;
        mainFrameAddress = url;
    }
    if (!isFetched(url))
        return client->acceptNavigation(request);
    if (pending.size() > kMaxPending)
        pending.clear();
    pending.insert(withoutFragment(url), request);
    return true;
}

void EnginePage::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const auto resource = info.resourceType();
    if (resource != QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        && resource != QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
        return;
    const QUrl url = info.requestUrl();
    const bool mainFrame = resource == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    WebNavigationRequest request = pending.take(url);
    if (request.url.isEmpty())
        request.url = url;
    request.isMainFrame = mainFrame;
    const bool byApplication = info.initiator().isEmpty() && request.redirectedFrom.isEmpty()
        && applicationLoads.removeOne(url);
    request.initiator = byApplication ? QUrl() : originOf(info.initiator());
    if (client->acceptNavigation(request))
        return;
    // Stopped by a redirect that the navigation callback refuses: a blocked request would show an
    // error page in place of the page.
    QUrl stop = url;
    stop.setFragment(QStringLiteral("velto-refused"));
    refused.append(stop);
    info.redirect(stop);
}
