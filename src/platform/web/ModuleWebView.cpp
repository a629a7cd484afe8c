#include "platform/web/ModuleWebView.h"

#include "platform/network/WebAddress.h"
#include "platform/web/WebEngineLoader.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// The page's console as a whole logs at most this many lines in this long; past them, its
// messages are only counted.
constexpr int kConsoleLines = 20;
constexpr qint64 kConsoleWindowMs = 10000;
} // namespace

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
        qWarning("web: not a web address, not opened: %s", WebAddress::shown(url).toEncoded().left(200).constData());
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
    // A page may write without end, and write much: the messages of one script origin are one run,
    // and only the first part of a message is kept. A page can give each message a source of its
    // own ("//# sourceURL="), so the page's lines are bounded as a whole too.
    constexpr qsizetype kShownLength = 200;
    const QUrl from = WebAddress::shown(source);
    const QString key = QStringLiteral("console ") + from.adjusted(QUrl::RemovePath).toString();
    if (consoleLog.repeats(key))
        return;
    if (!consoleWindow.isValid() || consoleWindow.elapsed() >= kConsoleWindowMs) {
        consoleWindow.start();
        consoleLines = 0;
    }
    if (consoleLines >= kConsoleLines) {
        const QString pageKey = QStringLiteral("console page");
        if (!consoleLog.repeats(pageKey))
            consoleLog.warn(QStringLiteral("web: page console: more messages than are logged"), pageKey);
        return;
    }
    ++consoleLines;
    QString text = message.left(kShownLength);
    if (message.size() > kShownLength)
        text += QStringLiteral("...");
    consoleLog.warn(QStringLiteral("web: page console (%1:%2): %3")
                        .arg(from.toString().left(kShownLength), QString::number(line),
                            text.replace(QLatin1Char('\n'), QLatin1Char(' '))),
        key);
}
