#pragma once

#include <QUrl>

// One navigation a page is about to make (a link, a form, a redirect, a script), handed to the web
// view's navigation handler before anything is loaded. A plain record: it crosses into the engine
// module, so it holds only Qt value types.
struct WebNavigationRequest {
    enum Type { LinkClicked, Typed, FormSubmitted, BackForward, Reload, Redirect, Other };

    QUrl url;
    Type type = Other;
    bool isMainFrame = true;
};
