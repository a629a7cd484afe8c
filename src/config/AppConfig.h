#pragma once

#include "config/OwnerOnly.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Which configuration values the application runs with (where it keeps its files: DataRoot).
//
// Values come from the compiled-in defaults, overridden by the optional settings file velto.ini in
// the data root. Keys are "group/name", as in the file ("servers/busDataBase"). Secrets (keys,
// passwords) live only here and are never logged.
class AppConfig {
public:
    // The data root's folders (DataRoot), once velto.ini was read from the data root as it was
    // checked, before anything is made in it: a settings file replaced while it was read refuses
    // the data root. Paths are empty while a folder may not be used.
    static const OwnerOnly::Folder& dataRootFolder();
    static QString dataRoot();
    static QString storageRefusal();
    static const OwnerOnly::Folder& documentsFolder();
    static QString documentsDir();
    static const OwnerOnly::Folder& pasteboardFolder();
    static QString pasteboardDir();

    // The value of a key: velto.ini's when the file has it, else the compiled default, else an
    // invalid QVariant.
    static QVariant value(const QString& key);
    // A value with commas reads back from the INI file as a list; as text it is joined again.
    static QString text(const QString& key)
    {
        const QVariant v = value(key);
        return v.metaType().id() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    }
    static double number(const QString& key) { return value(key).toDouble(); }

    // Base addresses, each ending in "/" (added when the setting leaves it out).
    static QString busDataBase();
    static QString businessBase();
    // Why a server address set may not be used, empty when both may: each must be an http or
    // https address with a host and neither query nor fragment, as the requests' paths follow it.
    static QString serverAddressRefusal();

    // Forgets what was read and closes the folders, so the next call reads the environment and
    // velto.ini again (tests point VELTO_HOME at a fresh folder).
    static void reload();
};
