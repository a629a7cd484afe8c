#include "platform/web/WebView.h"

WebView::WebView(QWidget* parent)
    : QWidget(parent)
{
}

WebView::~WebView() = default;

void WebView::setNavigationHandler(NavigationHandler handler)
{
    navigationHandler = std::move(handler);
}

bool WebView::decideNavigation(const WebNavigationRequest& request) const
{
    return navigationHandler ? navigationHandler(request) : true;
}
