#pragma once

#include "config/OwnerOnly.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Where the application keeps its files and which configuration values it runs with.
//
// Values come from the compiled-in defaults, overridden by the optional settings file velto.ini in
// the data root. Keys are "group/name", as in the file ("servers/busDataBase"). Secrets (keys,
// passwords) live only here and are never logged.
class AppConfig {
public:
    // The data root: VELTO_HOME when set, else the XDG data folder's velto/, held open once
    // checked (OwnerOnly), and created (0700) on first use when absent, looked at again once made;
    // when it exists, only the application's own files in it are made owner-only. What is opened
    // in it is opened relative to it; the path is where it was found, links resolved, and empty
    // while it may not be used (no path of a refused folder is handed out).
    static const OwnerOnly::Folder& dataRootFolder();
    static QString dataRoot();
    // Why the program may not keep its data where it is set to, empty when it may. The data root,
    // its folders Documents and instance, and the pasteboard folder must each be a folder of the
    // user's that no one else may write; the folders on the way to the data root and to the
    // pasteboard folder must be the user's or root's and written by no one else (a sticky folder
    // such as /tmp aside), and a link on the way the user's or root's, or another user could put a
    // folder of his own in their place; the settings file must be the user's (or root's)
    // and written by him alone; and no file of the program's names in those folders may belong
    // to another user, who could read what is written into it or have put there what is read from
    // it (such a file is not moved aside: it is his). Nothing is read from a refused data root (the
    // compiled defaults hold) and nothing is made in it; the program ends with this text before it
    // uses the data root, and again when a folder it made is not what it made.
    static QString storageRefusal();
    // The data root's Documents, owner-only, held open and made as the data root is (and made
    // again when it was removed): the local databases and key files. The path is empty while the
    // folder may not be used.
    static const OwnerOnly::Folder& documentsFolder();
    static QString documentsDir();
    // VELTO_PASTEBOARDS when set, else the XDG data folder's velto-pasteboards/; lies outside the
    // data root so that wiping the data root keeps what the named pasteboards hold. Held open and
    // checked as the data root is; made on first use when absent, and what is there then is
    // checked as at the start: when it may not be used, the folder is not open (one log line) and
    // no pasteboard is kept (and the path is empty).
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
