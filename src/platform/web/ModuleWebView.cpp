#include "platform/web/ModuleWebView.h"

#include <QVBoxLayout>

ModuleWebView* ModuleWebView::create(WebEngineBackend::CreateFunction createBackend, QWidget* parent)
{
    auto view = std::unique_ptr<ModuleWebView>(new ModuleWebView(parent));
    view->backend.reset(createBackend(WebEngineBackend::interfaceVersion, view.get(), view.get()));
    if (!view->backend || !view->backend->widget())
        return nullptr;
    auto* layout = new QVBoxLayout(view.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view->backend->widget());
    return view.release();
}

ModuleWebView::ModuleWebView(QWidget* parent)
    : WebView(parent)
{
}

// The backend goes first, while this object is still whole: it stops reporting and deletes its
// page widget before QWidget's destructor would.
ModuleWebView::~ModuleWebView()
{
    backend.reset();
}

void ModuleWebView::loadUrl(const QUrl& url)
{
    backend->loadUrl(url);
}

void ModuleWebView::loadHtml(const QString& html, const QUrl& baseUrl)
{
    backend->loadHtml(html, baseUrl);
}

QUrl ModuleWebView::url() const
{
    return backend->url();
}

QString ModuleWebView::title() const
{
    return backend->title();
}

bool ModuleWebView::acceptNavigation(const WebNavigationRequest& request)
{
    return decideNavigation(request);
}

void ModuleWebView::backendLoadStarted()
{
    Q_EMIT loadStarted();
}

void ModuleWebView::backendLoadFinished(bool ok)
{
    Q_EMIT loadFinished(ok);
}

void ModuleWebView::backendLoadFailed(const QString& error)
{
    Q_EMIT loadFailed(error);
}

void ModuleWebView::backendTitleChanged(const QString& title)
{
    Q_EMIT titleChanged(title);
}

void ModuleWebView::backendUrlChanged(const QUrl& url)
{
    Q_EMIT urlChanged(url);
}
