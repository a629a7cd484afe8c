#include "platform/web/WebEngineLoader.h"

#include "platform/web/ModuleWebView.h"

#include <QCoreApplication>
#include <QFileInfo>

WebEngineLoader::WebEngineLoader(QString modulePath)
    : path(std::move(modulePath))
{
}

WebEngineLoader& WebEngineLoader::shared()
{
    static WebEngineLoader loader(defaultModulePath());
    return loader;
}

QString WebEngineLoader::defaultModulePath()
{
    const QString configured = qEnvironmentVariable("VELTO_WEB_MODULE");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/velto-webengine.so");
}

bool WebEngineLoader::load()
{
    if (tried)
        return createBackend != nullptr;
    tried = true;
    // Only a file given by its full path: never a search of the library path for the name.
    if (!QFileInfo(path).isAbsolute() || !QFileInfo::exists(path)) {
        error = QStringLiteral("no module at %1").arg(path);
        return false;
    }
    library.setFileName(path);
    if (!library.load()) {
        error = library.errorString();
        return false;
    }
    createBackend = reinterpret_cast<WebEngineBackend::CreateFunction>(library.resolve(WebEngineBackend::entryPoint));
    if (!createBackend) {
        error = QStringLiteral("%1 is not the web engine module (no %2)").arg(path, WebEngineBackend::entryPoint);
        return false;
    }
    return true;
}

WebView* WebEngineLoader::createWebView(QWidget* parent)
{
    if (!load()) {
        qWarning("web: cannot load the web engine: %s", qPrintable(error));
        return nullptr;
    }
    WebView* view = ModuleWebView::create(createBackend, parent);
    if (!view)
        qWarning("web: the web engine module %s is of another version", qPrintable(path));
    return view;
}
