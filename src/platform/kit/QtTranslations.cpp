#include "platform/kit/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSet>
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
    // The catalogues installed into the application object of this process.
    static QSet<QString> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (installed.contains(catalogue))
        return true;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(catalogue, folder())) {
        qWarning("Qt's Chinese texts cannot be read from %s/%s.qm (package qt6-translations-l10n): "
                 "they stay in English",
            qPrintable(folder()), qPrintable(catalogue));
        return false;
    }
    // Owned by the application object, so it goes with it.
    translator->setParent(app);
    QCoreApplication::installTranslator(translator.release());
    installed.insert(catalogue);
    return true;
}
