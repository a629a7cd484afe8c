#include "platform/web/WebView.h"

namespace {
// The lines a view logs for its page in one window; past them, the page's lines are only counted.
constexpr int kPageLogLines = 20;
constexpr qint64 kPageLogWindowMs = 10000;
constexpr qsizetype kPageLineLength = 300;
} // namespace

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

bool WebView::repeatsPageLine(const QString& key)
{
    return pageLog.repeats(key);
}

void WebView::logPageLine(const QString& line, QtMsgType type, const QString& key)
{
    QString text = line.left(kPageLineLength);
    if (line.size() > kPageLineLength)
        text += QStringLiteral("...");
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString runKey = key.isEmpty() ? text : key;
    if (pageLog.repeats(runKey))
        return;
    if (!pageLogWindow.isValid() || pageLogWindow.elapsed() >= kPageLogWindowMs) {
        pageLogWindow.start();
        pageLogLines = 0;
    }
    if (pageLogLines >= kPageLogLines) {
        const QString more = QStringLiteral("web: page: more lines than are logged");
        if (!pageLog.repeats(more))
            pageLog.warn(more);
        return;
    }
    ++pageLogLines;
    pageLog.log(type, text, runKey);
}
