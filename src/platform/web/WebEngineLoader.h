#pragma once

#include <QLibrary>
#include <QString>

#include "platform/web/WebEngineBackend.h"

class QWidget;
class WebView;

// Loads the web engine module (velto-webengine.so) the first time a page view is asked for, so
// that starting the application never loads the web engine. The module is looked for in
// VELTO_WEB_MODULE when set (tests point it into the build tree), otherwise next to the
// executable. It stays loaded for the rest of the process.
class WebEngineLoader {
public:
    explicit WebEngineLoader(QString modulePath);
    WebEngineLoader(const WebEngineLoader&) = delete;
    WebEngineLoader& operator=(const WebEngineLoader&) = delete;

    // The loader of the default module path.
    static WebEngineLoader& shared();
    static QString defaultModulePath();

    // A new page view, or nullptr (with a log line saying why) when the module cannot be loaded.
    WebView* createWebView(QWidget* parent = nullptr);

    [[nodiscard]] bool isLoaded() const { return createBackend != nullptr; }
    [[nodiscard]] QString modulePath() const { return path; }
    // Why the module could not be loaded; empty while nothing failed.
    [[nodiscard]] QString errorString() const { return error; }

private:
    bool load();

    QString path;
    QLibrary library;
    WebEngineBackend::CreateFunction createBackend = nullptr;
    bool tried = false;
    QString error;
};
