#pragma once

#include "platform/web/WebNavigationRequest.h"

#include <QString>
#include <QUrl>

// What the engine module tells the page view it serves (header only: the module calls it through
// the vtable and needs no symbol of the application).
class WebEngineBackendClient {
public:
    virtual ~WebEngineBackendClient() = default;
    virtual bool acceptNavigation(const WebNavigationRequest& request) = 0;
    virtual void backendLoadStarted() = 0;
    virtual void backendLoadFinished(bool ok) = 0;
    // A load that failed (not one that was refused or stopped), with the engine's error;
    // serverAnswered when the server answered with an error status (its page shows).
    virtual void backendLoadFailed(const QString& error, bool serverAnswered) = 0;
    virtual void backendTitleChanged(const QString& title) = 0;
    virtual void backendUrlChanged(const QUrl& url) = 0;
    // A message the page's scripts wrote to the console, from the given script address and line.
    virtual void backendConsoleMessage(const QString& message, int line, const QUrl& source) = 0;
    // A line the page caused in the module (a refused navigation, download or dialog), logged under
    // the view's bound; key: what makes it a repeat (the line when empty).
    virtual void backendLog(const QString& line, const QString& key) = 0;
    // Whether the page's dialogs may show now (not while a payment window waits for the rider).
    [[nodiscard]] virtual bool backendMayShowDialogs() = 0;
};
