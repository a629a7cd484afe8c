#include "platform/web/WebEngineLoader.h"

#include "platform/web/ModuleWebView.h"

WebEngineLoader::WebEngineLoader(QString modulePath)
    : module(std::move(modulePath))
{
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

WebView* WebEngineLoader::createWebView(QWidget* parent)
{
    if (!createBackend)
        createBackend = module.entry<WebEngineBackend>();
    if (!createBackend) {
        qWarning("web: cannot load the web engine: %s", qPrintable(module.errorString()));
        return nullptr;
    }
    WebView* view = ModuleWebView::create(createBackend, parent);
    if (!view)
        qWarning("web: the web engine module %s is of another version", qPrintable(module.path()));
    return view;
}
