#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

#include "ScriptDialog.h"
#include "platform/web/WebNavigationRequest.h"

class WebEngineBackendClient;

// A page that asks the client about every navigation before it loads, and fetches nothing else
// for the rider: no downloads.
//
// The engine's navigation callback does not say who started a navigation, and a frame of another
// origin can set the page's location, which arrives as a main-frame navigation like a link of the
// page itself. So a navigation fetched over the network is decided one step later, when its
// request is about to be sent: the page's request interceptor then knows the initiating origin.
// The callback lets such a navigation go on and notes its kind; the interceptor asks the client,
// and a refused request is turned into a redirect that the callback then refuses, which stops the
// navigation without loading anything or replacing the page shown.
//
// A server's redirect is decided in the callback, with the initiator and the addresses of the
// navigation so far: the engine requests the new address before the interceptor sees it. A script's
// navigation of the page is reported as a redirect too; it is decided by the interceptor, like any
// new navigation, except while the page's own request is out: then the callback cannot tell it from
// that request's server redirect, and once a frame of another origin has been in the page, such a
// redirect is decided as one started by an opaque origin ("null"), which never passes for the page.
//
// Only http and https addresses are loaded for the application. A new window (a link with
// target=_blank, window.open) opens in this page as a navigation of an opaque origin.
// Other addresses (data:, about:, ...) are decided in the callback, without an initiator.
//
// A script's dialogs (alert, confirm, prompt) show only for the page's own origin: a frame of
// another origin gets none (its text would read as the page's). From the second dialog in a row
// on, the rider may stop the document's dialogs until another document loads (an address changed
// by history.pushState is the same document). The page's console messages go to the client, which
// logs them within a bound.
//
// A dialog or file chooser of the page is the page view's child and runs its own loop. If the
// page view goes meanwhile (the screen is closed), the page and its view are taken out of the
// screen and go once the dialog has returned: nothing is freed under the dialog's loop, and the
// client hears nothing more.
//
// A request for a frame's document that no navigation announced is the engine fetching a link
// for a download ("Save link", QWebEnginePage::download): it is blocked, never redirected (the
// engine's download of a redirected request crashes).
class EnginePage : public QWebEnginePage, private QWebEngineUrlRequestInterceptor {
public:
    EnginePage(WebEngineBackendClient* client, QObject* parent);

    // Loads an address for the application (its navigation has no initiator).
    void loadByApplication(const QUrl& url);
    // The page view is going: with a dialog of the page open, the page and its view leave it (view
    // is taken out of its parent), the dialog is closed, and both go once the dialog has returned
    // (true); otherwise false, and the caller deletes them. Either way the client is no longer told
    // anything.
    [[nodiscard]] bool releaseAfterDialog(QWidget* view);
    // A line the page caused, logged under the view's bound (key: what makes it a repeat).
    void logLine(const QString& line, const QString& key = QString());

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(
        const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber, const QString& sourceID) override;
    QStringList chooseFiles(
        FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes) override;

private:
    // A navigation let through by the callback and waiting for its request, by address without
    // its fragment (requests carry none); decided when the callback has asked the client already.
    struct Pending {
        QUrl address;
        WebNavigationRequest request;
        bool decided = false;
    };

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    void remember(const QUrl& url, const WebNavigationRequest& request, bool decided);
    // Shows a script's dialog if it may show; whether the rider accepted it (its field's text in
    // *value for a prompt).
    bool showScriptDialog(ScriptDialog::Kind kind, const QUrl& securityOrigin, const QString& text,
        const QString& defaultValue = QString(), QString* value = nullptr);
    // Runs a dialog of the page (the page view's child, made on the heap) in its own loop, lets read
    // see it once closed, and deletes it; whether it was accepted. false when another one is open or
    // when the page view went meanwhile (read is not called then, and the page goes too once the
    // engine's call has returned).
    bool runDialog(QDialog* opened, const std::function<void(QDialog*)>& read);
    // Another document shows: its dialogs may show again, unless they keep coming in a row.
    void documentLoaded();
    // Whether a dialog now comes in a row: within 3 s of the last one closing or being dropped.
    [[nodiscard]] bool dialogsInRow() const;


    // Nobody once the page view has gone.
    WebEngineBackendClient* client;
    // Oldest first.
    QList<Pending> pending;
    // The addresses the application asked for and whose request has not been seen yet: the engine
    // gives these no initiator, and neither does it give one for an opaque origin (a sandboxed
    // frame), which must not pass for the application.
    QList<QUrl> applicationLoads;
    // The main frame's navigation under way: its address now, the initiator of its first address
    // (empty for the application's own load) and the addresses that redirected it.
    QUrl mainFrameAddress;
    QUrl mainFrameInitiator;
    QList<QUrl> mainFrameRedirects;
    // Whether the main frame's request has been sent and not answered yet (no document committed,
    // the load not ended): only then may a main-frame redirect be a server's.
    bool mainFrameRequestOut = false;
    // Whether a frame of another origin than the page's (or of none, such as data:) has been in the
    // document shown: its script may navigate the page while the page's own request is out.
    bool foreignFrames = false;
    // What a script of the application's own (in a world of its own, which the page cannot reach)
    // writes to the console when a document of the main frame is made: a random text per page, so
    // that no page can write it.
    QString documentMark;
    // The script dialogs of the view: stopped by the rider (until a document loads once the row has
    // ended), when the last one closed or was dropped, how many came in a row (across documents),
    // and the other origins whose dialogs the document dropped (logged once each).
    bool dialogsStopped = false;
    QElapsedTimer lastDialog;
    int dialogsInARow = 0;
    QStringList droppedDialogOrigins;
    // The redirect targets that stand for refused requests.
    QList<QUrl> refused;
    // The dialog or file chooser open now, and the page view once it has gone meanwhile.
    QPointer<QDialog> dialog;
    QWidget* releasedView = nullptr;
};
