#pragma once

#include "platform/web/WebNavigationRequest.h"
#include "util/RepeatLog.h"

#include <QElapsedTimer>
#include <QUrl>
#include <QWidget>

#include <functional>

// A widget that shows web pages. Made by WebEngineLoader::createWebView, which loads the web
// engine the first time a page view is asked for; the application itself never links the engine.
//
// Every navigation of the main frame and of sub-frames (the first load of a page included) goes
// through the navigation handler first: it answers true to let the page load, false to refuse it.
// Without a handler every navigation is allowed. A refused navigation loads nothing and is
// reported as a failed load (loadFinished(false)); the page shown stays.
class WebView : public QWidget {
    Q_OBJECT
public:
    using NavigationHandler = std::function<bool(const WebNavigationRequest&)>;

    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // Loads a web address (http or https); any other is not loaded: the view shows "网页无法打开",
    // logs one line and reports loadFinished(false).
    virtual void loadUrl(const QUrl& url) = 0;
    // Shows the given HTML; relative addresses in it resolve against baseUrl.
    virtual void loadHtml(const QString& html, const QUrl& baseUrl = QUrl()) = 0;
    [[nodiscard]] virtual QUrl url() const = 0;
    [[nodiscard]] virtual QString title() const = 0;

    void setNavigationHandler(NavigationHandler handler);
    // What the handler answers for the request (true without a handler).
    bool decideNavigation(const WebNavigationRequest& request) const;

    // Logs a line the page shown caused (its navigations and their refusals, its dialogs, console
    // and failed loads), under the view's one bound: a page can cause such lines without end. A
    // line (or key) that keeps coming back is logged once and then counted (RepeatLog); the view
    // as a whole logs at most 20 lines in 10 s, and past them one line "web: page: more lines
    // than are logged" stands for the rest, with its count once the page has been quiet. Lines
    // are cut to 300 characters; addresses in them are shortened by the caller
    // (WebAddress::logged).
    void logPageLine(const QString& line, QtMsgType type = QtInfoMsg, const QString& key = QString());
    // Whether the line (or key) is being repeated now: then it is counted, and the caller logs
    // nothing of it.
    [[nodiscard]] bool repeatsPageLine(const QString& key);

Q_SIGNALS:
    void loadStarted();
    // ok is false when the page failed to load (or its load was refused or stopped).
    void loadFinished(bool ok);
    // A load that failed for a reason of the network or the server ("net::ERR_CONNECTION_REFUSED",
    // "HTTP 404"), besides its loadFinished(false); a refused or stopped navigation gives none.
    // When no server answered, the view shows "网页无法打开" in place of the page until one loads.
    void loadFailed(const QString& error);
    void titleChanged(const QString& title);
    void urlChanged(const QUrl& url);

private:
    NavigationHandler navigationHandler;
    RepeatLog pageLog;
    // When the view's current log window began, and the lines logged in it.
    QElapsedTimer pageLogWindow;
    int pageLogLines = 0;
};
