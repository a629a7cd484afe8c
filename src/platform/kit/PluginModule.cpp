/*
 * Loads one module file when first needed and hands out its exported functions. resolve() calls
 * load(), which tries the file once and keeps the reason for any failure in error. pathOf() builds
 * the full path from VELTO_MODULE_DIR or the executable's folder.
 */
#include "platform/kit/PluginModule.h"

#include <QCoreApplication>
#include <QFileInfo>

PluginModule::PluginModule(QString path)
    : modulePath(std::move(path))
{
}

QString PluginModule::pathOf(const QString& fileName)
{
    QString dir = qEnvironmentVariable("VELTO_MODULE_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return dir + QLatin1Char('/') + fileName;
}

bool PluginModule::load()
{
    // After the first attempt the answer comes from the library's state, so a failed load is never
    // tried again.
    if (tried)
        return library.isLoaded();
    tried = true;
    // Only a file given by its full path: never a search of the library path for the name.
    const QFileInfo file(modulePath);
    if (!file.isAbsolute() || !file.exists()) {
        error = QStringLiteral("no module at %1").arg(modulePath);
        return false;
    }
    library.setFileName(modulePath);
    if (!library.load()) {
        error = library.errorString();
        return false;
    }
    return true;
}

QFunctionPointer PluginModule::resolve(const char* symbol)
{
    if (!load())
        return nullptr;
    QFunctionPointer function = library.resolve(symbol);
    if (!function)
        error = QStringLiteral("%1 has no %2").arg(modulePath, QString::fromLatin1(symbol));
    return function;
}
