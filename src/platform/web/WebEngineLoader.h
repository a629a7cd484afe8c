#pragma once

#include "platform/kit/PluginModule.h"
#include "platform/web/WebEngineBackend.h"

#include <QString>

class QLabel;
class QRect;
class QWidget;
class WebView;

// Loads the web engine module (velto-webengine.so, see PluginModule for where it is looked for)
// the first time a page view is asked for, so that starting the application never loads the web
// engine.
class WebEngineLoader {
public:
    explicit WebEngineLoader(QString modulePath);

    // The engine's interface language is Chinese: it reads its command line once, when it starts,
    // from QTWEBENGINE_CHROMIUM_FLAGS when that is set, so "--lang=zh-CN" is added there (a language
    // given there on purpose stays). Called at the start of main, before the application object
    // and any thread: the environment is not changed while other threads may read it.
    static void setEngineFlagsBeforeApplication();

    // The loader of the default module path.
    static WebEngineLoader& shared();
    static QString defaultModulePath();

    // A new page view, or nullptr (with a log line saying why) when the module cannot be loaded.
    WebView* createWebView(QWidget* parent = nullptr);

    [[nodiscard]] bool isLoaded() const { return createBackend != nullptr; }
    [[nodiscard]] QString modulePath() const { return module.path(); }
    // What a screen shows in place of its page when no page view could be made: "网页无法打开",
    // centred in frame.
    static QLabel* showUnavailable(QWidget* parent, const QRect& frame);

    // Why the module could not be loaded; empty while nothing failed.
    [[nodiscard]] QString errorString() const { return module.errorString(); }

private:
    PluginModule module;
    WebEngineBackend::CreateFunction createBackend = nullptr;
};
