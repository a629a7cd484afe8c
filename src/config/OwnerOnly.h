#pragma once

#include <QString>

#include <functional>

// Everything the application writes (its data root, its pasteboard folder) is readable by its
// owner only, whatever the umask: folders 0700, files 0600.
//
// Qt's atomic writers (QSaveFile, QSettings) keep the mode of a file that already exists and give a
// new one the umask's, so a file is made here, owner-only, before such a writer first writes it.
//
// Only what the application makes and keeps is ever made owner-only: a folder may be one the user
// already had (VELTO_HOME set to the home folder), whose other files keep their modes. Nothing here
// walks a tree or follows a symbolic link.
class OwnerOnly {
public:
    // Creates the folder (and its parents) when absent; the folder itself becomes 0700.
    static bool makeFolder(const QString& path);
    // Creates an empty file when absent; the file becomes 0600 either way.
    static bool makeFile(const QString& path);
    // Makes an existing plain file 0600 (what an earlier version wrote with the umask's mode);
    // anything else at the path (a link, a folder, nothing) is left alone.
    static void restrictFile(const QString& path);
    // Makes an existing folder 0700 when it holds the application's files and nothing else
    // (isOwn tells its own names apart); a link, an empty folder or one that holds anything of
    // the user's keeps its mode.
    static void restrictOwnFolder(const QString& path, const std::function<bool(const QString& name)>& isOwn);
};
