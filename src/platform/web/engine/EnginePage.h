#pragma once

#include <QHash>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

#include "platform/web/WebNavigationRequest.h"

class WebEngineBackendClient;

// A page that asks the client about every navigation before it loads.
//
// The engine's navigation callback does not say who started a navigation, and a frame of another
// origin can set the page's location, which arrives as a main-frame navigation like a link of the
// page itself. So the navigations of addresses fetched over the network are decided one step later,
// when their request is about to be sent: the page's request interceptor then knows the initiating
// origin. The callback lets such a navigation go on and notes its kind; the interceptor asks the
// client, and a refused request is turned into a redirect that the callback then refuses, which
// stops the navigation without loading anything or replacing the page shown. Other addresses
// (data:, about:, ...) are decided in the callback, without an initiator.
class EnginePage : public QWebEnginePage, private QWebEngineUrlRequestInterceptor {
public:
    EnginePage(WebEngineBackendClient* client, QObject* parent);

    // Loads an address for the application (its navigation has no initiator).
    void loadByApplication(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    WebEngineBackendClient* client;
    // Navigations let through by the callback and waiting for their request, by address without
    // its fragment (requests carry none).
    QHash<QUrl, WebNavigationRequest> pending;
    // The addresses the application asked for and whose request has not been seen yet: the engine
    // gives these no initiator, and neither does it give one for an opaque origin (a sandboxed
    // frame), which must not pass for the application.
    QList<QUrl> applicationLoads;
    // The address of the main frame's navigation under way, for the redirects that follow it.
    QUrl mainFrameAddress;
    // The redirect targets that stand for refused requests.
    QList<QUrl> refused;
};
