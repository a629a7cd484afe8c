/*
 * Installs each named Qt catalogue once for each application object. install() loads the .qm file
 * from Qt's translations folder, makes the application its parent and records it by name.
 */
#include "platform/kit/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QHash>
#include <QPointer>
#include <QTranslator>

#include <memory>

bool QtTranslations::installToolkit()
{
    return install(QStringLiteral("qtbase_zh_CN"));
}

bool QtTranslations::installWebEngine()
{
    return install(QStringLiteral("qtwebengine_zh_CN"));
}

QString QtTranslations::folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::install(const QString& catalogue)
{
    // The translators installed, by catalogue; each goes with the application object that owns it.
    static QHash<QString, QPointer<QTranslator>> installed;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object nothing could own the translator, so nothing is installed.
    if (!app)
        return false;
    // The QPointer goes null when its translator is deleted with its application object, so a
    // later application object installs the catalogue again.
    if (installed.value(catalogue))
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(catalogue, folder())) {
        qWarning("Qt's Chinese texts cannot be read from %s/%s.qm (package qt6-translations-l10n): "
                 "they stay in English",
            qPrintable(folder()), qPrintable(catalogue));
        return false;
    }
    translator->setParent(app);
    installed.insert(catalogue, translator.get());
    QCoreApplication::installTranslator(translator.release());
    return true;
}
