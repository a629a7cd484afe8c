#pragma once

#include <QString>
#include <QUrl>

class QWidget;
class WebEngineBackendClient;

// The page view the engine module implements (header only, so the module needs only Qt's
// libraries). The module exports one C function, WebEngineBackend::entryPoint, of type
// CreateFunction: given the interface version it was built for, a parent widget and the client
// it reports to, it returns a new backend whose widget() is a child of that parent, or nullptr
// when the versions differ. The caller owns the backend; deleting it deletes its widget and
// ends every call to the client.
class WebEngineBackend {
public:
    static constexpr int interfaceVersion = 5;
    static constexpr const char* entryPoint = "velto_webengine_create";
    using CreateFunction = WebEngineBackend* (*)(int version, QWidget* parent, WebEngineBackendClient* client);

    virtual ~WebEngineBackend() = default;
    [[nodiscard]] virtual QWidget* widget() const = 0;
    virtual void loadUrl(const QUrl& url) = 0;
    virtual void loadHtml(const QString& html, const QUrl& baseUrl) = 0;
    [[nodiscard]] virtual QUrl url() const = 0;
    [[nodiscard]] virtual QString title() const = 0;
};
