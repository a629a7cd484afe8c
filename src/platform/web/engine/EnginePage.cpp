#include "EnginePage.h"

#include "platform/network/WebAddress.h"
#include "platform/web/WebEngineBackendClient.h"

#include <QFileDialog>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

#include <algorithm>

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

QUrl withoutFragment(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment);
}

// A document the engine makes from what it has, without fetching anything or leaving the engine:
// an empty frame (about:blank, about:srcdoc) or a data: address (also the page's own HTML).
bool madeByTheEngine(const QUrl& url)
{
    return url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data");
}


// Dialogs closer together than this (from one closing to the next opening) come in a row.
constexpr qint64 kDialogsInARowMs = 3000;

// Navigations the engine drops by itself never reach the interceptor: past this many waiting, the
// oldest are forgotten.
constexpr qsizetype kMaxPending = 64;

// The file name patterns of the types a page's file field accepts (".png", "image/png", "image/*");
// empty for any file.
QString nameFilter(const QStringList& acceptedTypes)
{
    const QMimeDatabase types;
    QStringList patterns;
    for (const QString& accepted : acceptedTypes) {
        if (accepted.startsWith(QLatin1Char('.'))) {
            patterns << QLatin1Char('*') + accepted;
        } else if (accepted.endsWith(QLatin1String("/*"))) {
            for (const QMimeType& type : types.allMimeTypes()) {
                if (type.name().startsWith(accepted.chopped(1)))
                    patterns << type.globPatterns();
            }
        } else {
            patterns << types.mimeTypeForName(accepted).globPatterns();
        }
    }
    patterns.removeDuplicates();
    return patterns.join(QLatin1Char(' '));
}
} // namespace

EnginePage::EnginePage(WebEngineBackendClient* client, QObject* parent)
    : QWebEnginePage(parent)
    , client(client)
{
    setUrlRequestInterceptor(this);
    // A page that cannot be fetched shows nothing of the engine's own (an English page with its
    // own buttons); the page view shows its notice instead.
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // An address of a scheme the engine does not load (the application's own, mailto:...) is handed
    // to the desktop's URL opener, and so to whichever program takes that scheme, once the
    // navigation callback lets it: the engine asks it for every such address, with a tap or
    // without, and it refuses them all (and logs it).
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    // Each document of the main frame says that it is there, from a world the page cannot reach.
    QRandomGenerator* random = QRandomGenerator::system();
    documentMark = QString::number(random->generate64(), 16) + QString::number(random->generate64(), 16);
    QWebEngineScript announce;
    announce.setName(QStringLiteral("velto-document"));
    announce.setInjectionPoint(QWebEngineScript::DocumentCreation);
    announce.setWorldId(QWebEngineScript::ApplicationWorld);
    announce.setRunsOnSubFrames(false);
    announce.setSourceCode(QStringLiteral("console.info('%1');").arg(documentMark));
    scripts().insert(announce);
    // The main frame's request is answered once its document commits or its load ends.
    QWebEnginePage* page = this;
    QObject::connect(page, &QWebEnginePage::urlChanged, page, [this]() { mainFrameRequestOut = false; });
    QObject::connect(page, &QWebEnginePage::loadingChanged, page, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            mainFrameRequestOut = false;
    });
    // A link to another window (target=_blank) and window.open: the engine does not say who asked,
    // so the address opens here as a navigation of an opaque origin, under the same checks; the
    // new window the engine made is dropped.
    QObject::connect(page, &QWebEnginePage::newWindowRequested, page, [this, page](QWebEngineNewWindowRequest& req) {
        const QUrl url = req.requestedUrl();
        QTimer::singleShot(0, page, [this, url]() {
            if (!WebAddress::isFetchable(url)) {
                logLine(QStringLiteral("web: new window not opened, not a web address: ") + WebAddress::logged(url));
                return;
            }
            load(url);
        });
    });
}

void EnginePage::logLine(const QString& line, const QString& key)
{
    if (client)
        client->backendLog(line, key);
}

void EnginePage::loadByApplication(const QUrl& url)
{
    if (!WebAddress::isFetchable(url)) {
        qWarning("web: not a web address, not opened: %s", WebAddress::shown(url).toEncoded().constData());
        return;
    }
    applicationLoads.append(withoutFragment(url));
    if (applicationLoads.size() > kMaxPending)
        applicationLoads.removeFirst();
    load(url);
}

bool EnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!client)
        return false;
    if (refused.removeOne(url)) {
        if (isMainFrame)
            mainFrameRequestOut = false;
        return false;
    }
    WebNavigationRequest request;
    request.url = url;
    request.type = typeOf(type);
    request.isMainFrame = isMainFrame;
    const bool redirect = type == NavigationTypeRedirect;
    // The engine reports a script's navigation of a document already shown (location.replace, the
    // page's location set while it loads, a refresh, also by a frame of another origin) as a redirect
    // too. A main-frame redirect may be a server's only while the main frame's request is out and
    // nothing has committed; a script's starts a navigation whose initiator the interceptor tells.
    const bool serverRedirect = redirect && (!isMainFrame || mainFrameRequestOut);
    if (isMainFrame) {
        // A redirect continues the main frame's navigation under way (its addresses so far stay in the
        // chain, so that a script's redirect is judged with the page it leaves); anything else starts
        // one, whose initiator the interceptor tells.
        if (redirect) {
            if (mainFrameAddress != url)
                mainFrameRedirects.append(mainFrameAddress.isEmpty() ? QUrl(QStringLiteral("null")) : mainFrameAddress);
            request.redirectChain = mainFrameRedirects;
            // Nothing tells a server's redirect from a script's that came while the request was out:
            // once a frame of another origin has been in the page, it may be that frame's, and it has
            // no initiator that could pass for the page.
            request.initiator = foreignFrames && serverRedirect ? QUrl(QStringLiteral("null")) : mainFrameInitiator;
        } else {
            mainFrameRedirects.clear();
            mainFrameInitiator.clear();
        }
        mainFrameAddress = url;
    } else {
        if (url.scheme() != QLatin1String("about") && WebAddress::originOf(url) != WebAddress::originOf(this->url()))
            foreignFrames = true;
        if (redirect) {
            request.redirectChain = { QUrl(QStringLiteral("null")) };
            request.initiator = QUrl(QStringLiteral("null"));
        }
    }
    if (!WebAddress::isFetchable(url)) {
        // Whoever asks: nothing leaves the engine for another program.
        if (!madeByTheEngine(url)) {
            logLine(QStringLiteral("web: not a web address, not opened: ") + WebAddress::logged(url));
            if (isMainFrame)
                mainFrameRequestOut = false;
            return false;
        }
        return client->acceptNavigation(request);
    }
    if (serverRedirect) {
        // The engine sends the new address before the interceptor sees it: decided now.
        if (!client->acceptNavigation(request)) {
            if (isMainFrame)
                mainFrameRequestOut = false;
            return false;
        }
        remember(url, request, true);
        return true;
    }
    remember(url, request, false);
    return true;
}

void EnginePage::remember(const QUrl& url, const WebNavigationRequest& request, bool decided)
{
    if (pending.size() >= kMaxPending)
        pending.removeFirst();
    pending.append(Pending { withoutFragment(url), request, decided });
}

void EnginePage::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const auto resource = info.resourceType();
    if (resource != QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        && resource != QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
        return;
    if (!client) {
        info.block(true);
        return;
    }
    const QUrl url = info.requestUrl();
    // Other addresses were decided in the callback.
    if (!WebAddress::isFetchable(url))
        return;
    const auto announced = std::find_if(
        pending.begin(), pending.end(), [&url](const Pending& entry) { return entry.address == url; });
    if (announced == pending.end()) {
        // No navigation asked for it: a download of a link. Downloads are not offered.
        logLine(QStringLiteral("web: download refused: ") + WebAddress::logged(url));
        info.block(true);
        return;
    }
    const Pending entry = *announced;
    pending.erase(announced);
    const bool mainFrame = resource == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    if (entry.decided) {
        mainFrameRequestOut = mainFrameRequestOut || mainFrame;
        return;
    }
    WebNavigationRequest request = entry.request;
    request.isMainFrame = mainFrame;
    const bool byApplication = info.initiator().isEmpty() && applicationLoads.removeOne(url);
    request.initiator = byApplication ? QUrl() : WebAddress::originOf(info.initiator());
    if (mainFrame)
        mainFrameInitiator = request.initiator;
    if (client->acceptNavigation(request)) {
        mainFrameRequestOut = mainFrameRequestOut || mainFrame;
        return;
    }
    // Stopped by a redirect that the navigation callback refuses: a blocked request would show an
    // error page in place of the page.
    QUrl stop = url;
    stop.setFragment(QStringLiteral("velto-refused"));
    refused.append(stop);
    info.redirect(stop);
}

bool EnginePage::releaseAfterDialog(QWidget* view)
{
    client = nullptr;
    if (!dialog)
        return false;
    // Out of the screen that goes (a widget taken from its parent is hidden), and closed: the
    // dialog's loop ends, and runDialog deletes the page and its view.
    view->setParent(nullptr);
    releasedView = view;
    dialog->reject();
    return true;
}

bool EnginePage::runDialog(QDialog* opened, const std::function<void(QDialog*)>& read)
{
    // The engine may ask again from another frame while one is open: the page shows one at a time.
    if (dialog || !client) {
        delete opened;
        return false;
    }
    dialog = opened;
    // It holds the page's window only: the payment window, a window of its own, stays free.
    opened->setWindowModality(Qt::WindowModal);
    const bool accepted = opened->exec() == QDialog::Accepted;
    if (dialog && !releasedView)
        read(dialog);
    delete dialog.data();
    if (releasedView) {
        // The page view went while the dialog was open: the page goes before its view, once the
        // engine's call that showed the dialog has returned.
        QWebEnginePage::deleteLater();
        releasedView->deleteLater();
        return false;
    }
    return accepted;
}

void EnginePage::documentLoaded()
{
    foreignFrames = false;
    droppedDialogOrigins.clear();
    // The row goes on across documents: a page that loads itself again as each dialog closes would
    // otherwise show each one as the first of its row, and never let the rider out.
    if (!dialogsInRow()) {
        dialogsStopped = false;
        dialogsInARow = 0;
    }
}

bool EnginePage::dialogsInRow() const
{
    return lastDialog.isValid() && lastDialog.elapsed() < kDialogsInARowMs;
}

bool EnginePage::showScriptDialog(ScriptDialog::Kind kind, const QUrl& securityOrigin, const QString& text,
    const QString& defaultValue, QString* value)
{
    const QUrl origin = WebAddress::originOf(securityOrigin);
    if (origin != WebAddress::originOf(url())) {
        const QString from = WebAddress::shortened(origin.toString());
        if (!droppedDialogOrigins.contains(from)) {
            droppedDialogOrigins.append(from);
            logLine(QStringLiteral("web: dialogs of a frame of %1 not shown").arg(from),
                QStringLiteral("web: dialogs of a frame"));
        }
        return false;
    }
    if (client && !client->backendMayShowDialogs()) {
        logLine(QStringLiteral("web: dialog not shown: a payment window is open"));
        return false;
    }
    // A dialog dropped while the row goes on keeps the row going.
    const bool inARow = dialogsInRow();
    if (dialogsStopped) {
        lastDialog.start();
        return false;
    }
    dialogsInARow = inARow ? dialogsInARow + 1 : 1;
    const QString shownOrigin = origin.port() < 0
        ? origin.host()
        : QStringLiteral("%1:%2").arg(origin.host(), QString::number(origin.port()));
    // From the third in a row on, the way out comes ticked: a rider who only closes them (Escape)
    // is let out.
    auto* scriptDialog = new ScriptDialog(kind, shownOrigin, text, defaultValue, dialogsInARow >= 2,
        dialogsInARow >= 3, QWebEngineView::forPage(this));
    const bool accepted = runDialog(scriptDialog, [this, value](QDialog* closed) {
        const auto* answered = static_cast<ScriptDialog*>(closed);
        dialogsStopped = answered->stopAsked();
        if (value)
            *value = answered->value();
    });
    lastDialog.start();
    return accepted;
}

void EnginePage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    showScriptDialog(ScriptDialog::Alert, securityOrigin, msg);
}

bool EnginePage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    return showScriptDialog(ScriptDialog::Confirm, securityOrigin, msg);
}

bool EnginePage::javaScriptPrompt(
    const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result)
{
    return showScriptDialog(ScriptDialog::Prompt, securityOrigin, msg, defaultValue, result);
}

void EnginePage::javaScriptConsoleMessage(
    JavaScriptConsoleMessageLevel, const QString& message, int lineNumber, const QString& sourceID)
{
    if (message == documentMark) {
        documentLoaded();
        return;
    }
    if (client)
        client->backendConsoleMessage(message, lineNumber, QUrl(sourceID));
}

// The page's file field, in a file chooser of the page (so that it goes with the page view, not
// under its loop). Nothing is saved: the application offers no downloads.
QStringList EnginePage::chooseFiles(
    FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes)
{
    if (mode == FileSelectSave)
        return {};
    auto* chooser = new QFileDialog(QWebEngineView::forPage(this));
    chooser->setObjectName(QStringLiteral("fileChooser"));
    chooser->setOption(QFileDialog::HideNameFilterDetails);
    if (mode == FileSelectUploadFolder) {
        chooser->setFileMode(QFileDialog::Directory);
    } else {
        chooser->setFileMode(mode == FileSelectOpenMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        const QString patterns = nameFilter(acceptedMimeTypes);
        if (!patterns.isEmpty())
            chooser->setNameFilter(patterns);
        if (!oldFiles.isEmpty())
            chooser->selectFile(oldFiles.first());
    }
    QStringList chosen;
    runDialog(chooser, [&chosen](QDialog* closed) { chosen = static_cast<QFileDialog*>(closed)->selectedFiles(); });
    return chosen;
}
