#include "EnginePage.h"

#include "platform/web/WebEngineBackendClient.h"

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
} // namespace

EnginePage::EnginePage(WebEngineBackendClient* client, QObject* parent)
    : QWebEnginePage(parent)
    , client(client)
{
}

bool EnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    WebNavigationRequest request;
    request.url = url;
    request.type = typeOf(type);
    request.isMainFrame = isMainFrame;
    return client->acceptNavigation(request);
}
