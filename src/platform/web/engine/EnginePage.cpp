#include "EnginePage.h"

#include "platform/network/WebAddress.h"
#include "platform/web/WebEngineBackendClient.h"

#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

#include <algorithm>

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

// What a log line shows of an address: no query, fragment or user name.
QByteArray shown(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toEncoded();
}
} // namespace

EnginePage::EnginePage(WebEngineBackendClient* client, QObject* parent)
    : QWebEnginePage(parent)
    , client(client)
{
    setUrlRequestInterceptor(this);
    // A page that cannot be fetched shows nothing of the engine's own (an English page with its
    // own buttons); the page view shows its notice instead.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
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
    const bool redirect = type == NavigationTypeRedirect;
    if (isMainFrame) {
        // A redirect continues the main frame's navigation under way; anything else starts one,
        // whose initiator the interceptor tells.
        if (redirect) {
            if (mainFrameAddress != url)
                mainFrameRedirects.append(mainFrameAddress.isEmpty() ? QUrl(QStringLiteral("null")) : mainFrameAddress);
            request.redirectChain = mainFrameRedirects;
            request.initiator = mainFrameInitiator;
        } else {
            mainFrameRedirects.clear();
            mainFrameInitiator.clear();
        }
        mainFrameAddress = url;
    } else if (redirect) {
        request.redirectChain = { QUrl(QStringLiteral("null")) };
        request.initiator = QUrl(QStringLiteral("null"));
    }
    if (!WebAddress::isFetchable(url))
        return client->acceptNavigation(request);
    if (redirect) {
        // The engine sends the new address before the interceptor sees it: decided now.
        if (!client->acceptNavigation(request))
            return false;
        remember(url, request, true);
        return true;
    }
    remember(url, request, false);
    return true;
}

void EnginePage::remember(const QUrl& url, const WebNavigationRequest& request, bool decided)
{
    if (pending.size() >= kMaxPending)
        pending.removeFirst();
    pending.append(Pending { withoutFragment(url), request, decided });
}

void EnginePage::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const auto resource = info.resourceType();
    if (resource != QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        && resource != QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
        return;
    const QUrl url = info.requestUrl();
    // Other addresses were decided in the callback.
    if (!WebAddress::isFetchable(url))
        return;
    const auto announced = std::find_if(
        pending.begin(), pending.end(), [&url](const Pending& entry) { return entry.address == url; });
    if (announced == pending.end()) {
        // No navigation asked for it: a download of a link. Downloads are not offered.
        qInfo("web: download refused: %s", shown(url).constData());
        info.block(true);
        return;
    }
    const Pending entry = *announced;
    pending.erase(announced);
    if (entry.decided)
        return;
    WebNavigationRequest request = entry.request;
    const bool mainFrame = resource == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    request.isMainFrame = mainFrame;
    const bool byApplication = info.initiator().isEmpty() && applicationLoads.removeOne(url);
    request.initiator = byApplication ? QUrl() : originOf(info.initiator());
    if (mainFrame)
        mainFrameInitiator = request.initiator;
    if (client->acceptNavigation(request))
        return;
    // Stopped by a redirect that the navigation callback refuses: a blocked request would show an
    // error page in place of the page.
    QUrl stop = url;
    stop.setFragment(QStringLiteral("velto-refused"));
    refused.append(stop);
    info.redirect(stop);
}
