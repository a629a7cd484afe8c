#include "platform/web/ModuleWebView.h"

#include "platform/kit/PaySheet.h"
#include "platform/network/WebAddress.h"
#include "platform/web/WebEngineLoader.h"

#include <QLabel>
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
    // Only web addresses, whoever gave them: other schemes reach local files or the engine's own
    // pages (chrome:, view-source:), some of which end the process.
    if (!WebAddress::isFetchable(url)) {
        logPageLine(QStringLiteral("web: not a web address, not opened: ") + WebAddress::logged(url), QtWarningMsg);
        showUnavailable();
        Q_EMIT loadFinished(false);
        return;
    }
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
    if (ok && unavailable)
        unavailable->hide();
    Q_EMIT loadFinished(ok);
}

void ModuleWebView::backendLoadFailed(const QString& error, bool serverAnswered)
{
    // A server's error page shows as it came; without an answer there is nothing to show.
    if (!serverAnswered)
        showUnavailable();
    Q_EMIT loadFailed(error);
}

void ModuleWebView::showUnavailable()
{
    if (!unavailable)
        unavailable = WebEngineLoader::showUnavailable(this, rect());
    unavailable->show();
    unavailable->raise();
}

void ModuleWebView::resizeEvent(QResizeEvent* event)
{
    WebView::resizeEvent(event);
    if (unavailable)
        unavailable->setGeometry(rect());
}

void ModuleWebView::backendTitleChanged(const QString& title)
{
    Q_EMIT titleChanged(title);
}

void ModuleWebView::backendUrlChanged(const QUrl& url)
{
    Q_EMIT urlChanged(url);
}

void ModuleWebView::backendConsoleMessage(const QString& message, int line, const QUrl& source)
{
    // The messages of one script origin are one run, and only the first part of a message is kept.
    // A page can give each message a source of its own ("//# sourceURL="): the view's bound holds.
    const QUrl from = WebAddress::shown(source);
    logPageLine(QStringLiteral("web: page console (%1:%2): %3")
                    .arg(WebAddress::shortened(from.toString()), QString::number(line), WebAddress::shortened(message)),
        QtWarningMsg, QStringLiteral("console ") + from.adjusted(QUrl::RemovePath).toString());
}

void ModuleWebView::backendLog(const QString& line, const QString& key)
{
    logPageLine(line, QtInfoMsg, key);
}

bool ModuleWebView::backendMayShowDialogs()
{
    // The payment window is the payment app in front: nothing of a page may cover or hold it.
    return !PaySheet::current();
}
