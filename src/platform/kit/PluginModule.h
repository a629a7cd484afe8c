#pragma once

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

// A shared module of the application loaded when it is first needed, so that starting the
// application never loads the libraries behind it (the web engine, the audio stack). Modules are
// looked for in VELTO_MODULE_DIR when set (tests point it into the build tree), otherwise next to
// the executable. A module stays loaded for the rest of the process.
class PluginModule {
public:
    // The module at a full path; nothing is loaded yet.
    explicit PluginModule(QString path);
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Where the module with this file name is looked for.
    static QString pathOf(const QString& fileName);

    // The module's exported function, loading the module on the first call; nullptr when the module
    // cannot be loaded or has no such function (errorString() says why). A failed load is not tried
    // again.
    QFunctionPointer resolve(const char* symbol);

    [[nodiscard]] bool isLoaded() const { return library.isLoaded(); }
    [[nodiscard]] QString path() const { return modulePath; }
    [[nodiscard]] QString errorString() const { return error; }

private:
    bool load();

    QString modulePath;
    QLibrary library;
    bool tried = false;
    QString error;
};
