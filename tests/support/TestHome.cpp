/*
 * Points the application's home and pasteboard variables into a fresh temporary directory and
 * makes the cached user defaults and configuration read from it. The destructor drops those caches
 * again, so a later test does not keep values read from this directory.
 */
#include "TestHome.h"

#include "config/AppConfig.h"
#include "platform/kit/UserDefaults.h"

#include <QFile>

TestHome::TestHome()
{
    qputenv("VELTO_HOME", (dir.path() + QStringLiteral("/home")).toUtf8());
    qputenv("VELTO_PASTEBOARDS", (dir.path() + QStringLiteral("/pasteboards")).toUtf8());
    reloadAll();
}

TestHome::~TestHome()
{
    UserDefaults::resetStandardUserDefaults();
    AppConfig::reload();
}

void TestHome::writeConfig(const QByteArray& iniText)
{
    QFile file(AppConfig::dataRoot() + QStringLiteral("/velto.ini"));
    if (file.open(QIODevice::WriteOnly))
        file.write(iniText);
    file.close();
    reloadAll();
}

void TestHome::reloadAll()
{
    UserDefaults::resetStandardUserDefaults();
    AppConfig::reload();
}
