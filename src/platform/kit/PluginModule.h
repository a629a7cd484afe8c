#pragma once

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

#include <mutex>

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

    // An interface's entry point (Interface::entryPoint, as an Interface::CreateFunction), as
    // resolve() finds it.
    template <class Interface>
    typename Interface::CreateFunction entry()
    {
        return reinterpret_cast<typename Interface::CreateFunction>(resolve(Interface::entryPoint));
    }

    // The one backend of a module that serves the whole process (its CreateFunction takes only the
    // interface version): made on the first call, from any thread; nullptr when the module is
    // missing or of another version, told once in the log as "failure (why)".
    template <class Interface>
    static Interface* sharedBackend(const char* fileName, const char* failure)
    {
        static std::once_flag once;
        static Interface* made = nullptr;
        std::call_once(once, [fileName, failure] {
            static PluginModule module(pathOf(QString::fromLatin1(fileName)));
            const auto create = module.entry<Interface>();
            if (create)
                made = create(Interface::interfaceVersion);
            if (!made)
                qWarning("%s (%s)", failure,
                    qPrintable(
                        create ? QStringLiteral("%1 is of another version").arg(module.path()) : module.errorString()));
        });
        return made;
    }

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
