#pragma once

#include <QList>
#include <QUrl>

// One navigation a page is about to make (a link, a form, a redirect, a script), handed to the web
// view's navigation handler before anything is loaded. A plain record: it crosses into the engine
// module, so it holds only Qt value types.
struct WebNavigationRequest {
    enum Type { LinkClicked, Typed, FormSubmitted, BackForward, Reload, Redirect, Other };

    QUrl url;
    Type type = Other;
    // The frame it loads into: the page itself, or a frame inside it. A frame may set the page's
    // location: that navigation is the main frame's, and only its initiator tells who asked.
    bool isMainFrame = true;
    // The origin of the document that started it ("http://host:port"); empty when the application
    // itself loads the address (loadUrl), or when the engine does not tell (addresses that are not
    // fetched over the network, such as data: and about:).
    QUrl initiator;
    // For a server's redirect, every address of the navigation that answered with a redirect, in
    // order (the last one redirected to url); empty otherwise. A redirect is decided before its
    // address is requested, with the initiator of the navigation's first address. The engine does
    // not tell which navigation a frame's redirect continues: its initiator and its earlier
    // addresses are given as "null", as an opaque origin is, so that they never pass for a server.
    QList<QUrl> redirectChain;
};
