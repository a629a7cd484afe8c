#pragma once

#include "platform/web/WebEngineBackend.h"
#include "platform/web/WebEngineBackendClient.h"
#include "platform/web/WebView.h"
#include <QPointer>

#include <memory>

class QLabel;

// The page view over a backend of the engine module: forwards the calls to it and turns its
// reports into WebView's signals and navigation decisions. A page that could not be fetched (no
// server answered) or that is not a web address (http or https; anything else is not loaded and is
// logged) shows the notice of a missing engine, "网页无法打开", until a page loads.
class ModuleWebView : public WebView, private WebEngineBackendClient {
    Q_OBJECT
public:
    // nullptr when the module refuses to make a backend (built for another interface version).
    static ModuleWebView* create(WebEngineBackend::CreateFunction createBackend, QWidget* parent);
    ~ModuleWebView() override;

    void loadUrl(const QUrl& url) override;
    void loadHtml(const QString& html, const QUrl& baseUrl = QUrl()) override;
    [[nodiscard]] QUrl url() const override;
    [[nodiscard]] QString title() const override;

private:
    explicit ModuleWebView(QWidget* parent);
    bool acceptNavigation(const WebNavigationRequest& request) override;
    void backendLoadStarted() override;
    void backendLoadFinished(bool ok) override;
    void backendLoadFailed(const QString& error, bool serverAnswered) override;
    void backendTitleChanged(const QString& title) override;
    void backendUrlChanged(const QUrl& url) override;
    void backendConsoleMessage(const QString& message, int line, const QUrl& source) override;
    void backendLog(const QString& line, const QString& key) override;
    bool backendMayShowDialogs() override;

    void resizeEvent(QResizeEvent* event) override;
    // The notice "网页无法打开" over the page view, until a page loads.
    void showUnavailable();

    std::unique_ptr<WebEngineBackend> backend;
    QPointer<QLabel> unavailable;
};
