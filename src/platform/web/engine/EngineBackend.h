#pragma once

#include "platform/web/WebEngineBackend.h"

#include <QList>
#include <QMetaObject>

class EnginePage;
class QWebEngineView;
class WebEngineBackendClient;

// The page view of the engine module: a QWebEngineView whose page asks the client about every
// navigation and whose load and title changes are reported to the client.
class EngineBackend : public WebEngineBackend {
public:
    EngineBackend(QWidget* parent, WebEngineBackendClient* client);
    ~EngineBackend() override;

    [[nodiscard]] QWidget* widget() const override;
    void loadUrl(const QUrl& url) override;
    void loadHtml(const QString& html, const QUrl& baseUrl) override;
    [[nodiscard]] QUrl url() const override;
    [[nodiscard]] QString title() const override;

private:
    QWebEngineView* view;
    EnginePage* page;
    QList<QMetaObject::Connection> connections;
};
