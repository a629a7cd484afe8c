/*
 * Loads the web engine module the first time a page view is asked for and keeps its create
 * function for every later view. It also sets the engine's language flag before the application
 * starts and draws the opaque notice shown where no page can load.
 */
#include "platform/web/WebEngineLoader.h"

#include "platform/kit/QtTranslations.h"
#include "platform/web/ModuleWebView.h"

#include <QLabel>

WebEngineLoader::WebEngineLoader(QString modulePath)
    : module(std::move(modulePath))
{
}

void WebEngineLoader::setEngineFlagsBeforeApplication()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Any language already given, wherever it sits in the flags, is left alone.
    if (flags.contains("--lang="))
        return;
    // Example: "--foo" becomes "--foo --lang=zh-CN", and empty flags become "--lang=zh-CN".
    flags += flags.isEmpty() ? "--lang=zh-CN" : " --lang=zh-CN";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

WebEngineLoader& WebEngineLoader::shared()
{
    static WebEngineLoader loader(defaultModulePath());
    return loader;
}

QString WebEngineLoader::defaultModulePath()
{
    return PluginModule::pathOf(QStringLiteral("velto-webengine.so"));
}

QLabel* WebEngineLoader::showUnavailable(QWidget* parent, const QRect& frame)
{
    auto* notice = new QLabel(QStringLiteral("网页无法打开"), parent);
    notice->setObjectName(QStringLiteral("webUnavailable"));
    notice->setGeometry(frame);
    notice->setAlignment(Qt::AlignCenter);
    // Opaque: over a page view it hides what an earlier page left drawn there.
    notice->setAutoFillBackground(true);
    QPalette palette = notice->palette();
    palette.setColor(QPalette::Window, Qt::white);
    notice->setPalette(palette);
    notice->show();
    return notice;
}

WebView* WebEngineLoader::createWebView(QWidget* parent)
{
    // The entry is kept only after it is found, so a failed load is asked again on the next call.
    if (!createBackend) {
        createBackend = module.entry<WebEngineBackend>();
        // The engine's own texts (a page's context menu) in Chinese, from the first page on.
        if (createBackend)
            QtTranslations::installWebEngine();
    }
    if (!createBackend) {
        qWarning("web: cannot load the web engine: %s", qPrintable(module.errorString()));
        return nullptr;
    }
    WebView* view = ModuleWebView::create(createBackend, parent);
    // A null view here means the module gave no backend or no widget for this interface version.
    if (!view)
        qWarning("web: the web engine module %s is of another version", qPrintable(module.path()));
    return view;
}
