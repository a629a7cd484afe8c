#include "EnginePage.h"

#include "platform/network/WebAddress.h"
#include "platform/web/WebEngineBackendClient.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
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

// The origin of an initiator ("scheme://host:port"); "null" for an opaque one, as browsers write it.
QUrl originOf(const QUrl& initiator)
{
    if (initiator.isEmpty() || initiator.host().isEmpty())
        return QUrl(QStringLiteral("null"));
    return initiator.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

// Dialogs closer together than this (from one closing to the next opening) come in a row.
constexpr qint64 kDialogsInARowMs = 3000;

// Navigations the engine drops by itself never reach the interceptor: past this many waiting, the
// oldest are forgotten.
constexpr qsizetype kMaxPending = 64;

// What a log line shows of an address: no query, fragment or user name.
QByteArray shown(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toEncoded();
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
    // The main frame's request is answered once its document commits or its load ends.
    QWebEnginePage* page = this;
    QObject::connect(page, &QWebEnginePage::urlChanged, page, [this](const QUrl& url) {
        mainFrameRequestOut = false;
        // Another page: its dialogs may show again.
        if (withoutFragment(url) != dialogsPage) {
            dialogsPage = withoutFragment(url);
            dialogsStopped = false;
            dialogsInARow = 0;
            droppedDialogOrigins.clear();
        }
    });
    QObject::connect(page, &QWebEnginePage::loadingChanged, page, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            mainFrameRequestOut = false;
    });
    // A link to another window (target=_blank) and window.open: the engine does not say who asked,
    // so the address opens here as a navigation of an opaque origin, under the same checks; the
    // new window the engine made is dropped.
    QObject::connect(page, &QWebEnginePage::newWindowRequested, page, [page](QWebEngineNewWindowRequest& request) {
        const QUrl url = request.requestedUrl();
        QTimer::singleShot(0, page, [page, url]() {
            if (!WebAddress::isFetchable(url)) {
                qInfo("web: new window not opened, not a web address: %s", shown(url).constData());
                return;
            }
            page->load(url);
        });
    });
}

void EnginePage::loadByApplication(const QUrl& url)
{
    if (!WebAddress::isFetchable(url)) {
        qWarning("web: not a web address, not opened: %s", shown(url).constData());
        return;
    }
    applicationLoads.append(withoutFragment(url));
    if (applicationLoads.size() > kMaxPending)
        applicationLoads.removeFirst();
    load(url);
}

bool EnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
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
    // too. A main-frame redirect is a server's only while the main frame's request is out and nothing
    // has committed; a script's starts a navigation whose initiator the interceptor tells.
    const bool serverRedirect = redirect && (!isMainFrame || mainFrameRequestOut);
    if (isMainFrame) {
        // A redirect continues the main frame's navigation under way (its addresses so far stay in the
        // chain, so that a script's redirect is judged with the page it leaves); anything else starts
        // one, whose initiator the interceptor tells.
        if (redirect) {
            if (mainFrameAddress != url)
                mainFrameRedirects.append(mainFrameAddress.isEmpty() ? QUrl(QStringLiteral("null")) : mainFrameAddress);
            request.redirectChain = mainFrameRedirects;
            request.initiator = mainFrameInitiator;
        } else {
            mainFrameRedirects.clear();
            mainFrameInitiator.clear();
        }
        mainFrameAddress = url;
    } else if (redirect) {
        request.redirectChain = { QUrl(QStringLiteral("null")) };
        request.initiator = QUrl(QStringLiteral("null"));
    }
    if (!WebAddress::isFetchable(url))
        return client->acceptNavigation(request);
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
    const QUrl url = info.requestUrl();
    // Other addresses were decided in the callback.
    if (!WebAddress::isFetchable(url))
        return;
    const auto announced = std::find_if(
        pending.begin(), pending.end(), [&url](const Pending& entry) { return entry.address == url; });
    if (announced == pending.end()) {
        // No navigation asked for it: a download of a link. Downloads are not offered.
        qInfo("web: download refused: %s", shown(url).constData());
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
    request.initiator = byApplication ? QUrl() : originOf(info.initiator());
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

bool EnginePage::showScriptDialog(ScriptDialog::Kind kind, const QUrl& securityOrigin, const QString& text,
    const QString& defaultValue, QString* value)
{
    const QUrl origin = originOf(securityOrigin);
    if (origin != originOf(url())) {
        const QString from = origin.toString();
        if (!droppedDialogOrigins.contains(from)) {
            droppedDialogOrigins.append(from);
            qInfo("web: dialogs of a frame of %s not shown", qPrintable(from));
        }
        return false;
    }
    if (dialogsStopped)
        return false;
    const bool inARow = lastDialogClosed.isValid() && lastDialogClosed.elapsed() < kDialogsInARowMs;
    dialogsInARow = inARow ? dialogsInARow + 1 : 1;
    const QString shownOrigin
        = origin.port() < 0 ? origin.host() : QStringLiteral("%1:%2").arg(origin.host()).arg(origin.port());
    ScriptDialog dialog(kind, shownOrigin, text, defaultValue, dialogsInARow >= 2, QWebEngineView::forPage(this));
    const bool accepted = dialog.exec() == QDialog::Accepted;
    lastDialogClosed.start();
    dialogsStopped = dialog.stopAsked();
    if (value)
        *value = dialog.value();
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
    client->backendConsoleMessage(message, lineNumber, QUrl(sourceID));
}
