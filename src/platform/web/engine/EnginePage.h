#pragma once

#include <QWebEnginePage>

class WebEngineBackendClient;

// A page that asks the client about every navigation before it loads.
class EnginePage : public QWebEnginePage {
public:
    EnginePage(WebEngineBackendClient* client, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    WebEngineBackendClient* client;
};
