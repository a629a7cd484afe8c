#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

// Everything the application writes (its data root, its pasteboard folder) is readable by its
// owner only, whatever the umask: folders 0700, files 0600.
//
// Qt's atomic writers (QSaveFile, QSettings) keep the mode of a file that already exists and give a
// new one the umask's, so a file is made here, owner-only, before such a writer first writes it.
//
// Only what the application makes and keeps is ever made owner-only: a folder may be one the user
// already had (VELTO_HOME set to the home folder), whose other files keep their modes. Nothing here
// walks a tree or follows a symbolic link.
//
// A file of the application's name that belongs to another user is never opened: he could read
// what is written into it, or have put there what is read from it.
class OwnerOnly {
public:
    // What tells one file from another: a path that names the same device and inode later still
    // names that file.
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
    };

    // Creates the folder (and its parents) when absent; the folder itself becomes 0700. What was
    // made is looked at again once made: false unless the path then names a folder of this user's
    // that no one else may write (so nothing slipped in between the making and the use).
    static bool makeFolder(const QString& path);
    // Opens a plain file of this user's, never through a link, with open(2)'s flags (O_CREAT makes
    // it when absent); the file becomes 0600. The descriptor (close-on-exec), or -1: errno is
    // EPERM for a file of another user and ELOOP for a link.
    static int openFile(const QString& path, int flags);
    // Creates an empty file when absent, as openFile() does; the file becomes 0600 either way.
    // What it then is, or nothing when it is not a plain file of this user's.
    static std::optional<FileId> makeFile(const QString& path);
    // True when the path (not followed when it is a link) names that file.
    static bool names(const QString& path, const FileId& file);
    // Makes an existing plain file of this user's 0600 (what an earlier version wrote with the
    // umask's mode); anything else at the path (a link, a folder, another user's file, nothing) is
    // left alone.
    static void restrictFile(const QString& path);
    // Makes an existing folder 0700 when it holds the application's files and nothing else
    // (isOwn tells its own names apart); a link, an empty folder or one that holds anything of
    // the user's keeps its mode.
    static void restrictOwnFolder(const QString& path, const std::function<bool(const QString& name)>& isOwn);
};
