#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Everything the application writes (its data root, its pasteboard folder) is readable by its
// owner only, whatever the umask: folders 0700, files 0600.
//
// What is checked is what is used. A folder is opened once, walked to from "/" one name at a time
// on descriptors, and held open; it is checked on its descriptor, and every file in it is opened
// relative to it, never through a link and never waiting (a FIFO answers at once and is refused),
// then checked on the descriptor it gave: a plain file of this user's, or nothing. Modes are set
// on descriptors, never by path. A link on the way is followed only when it is this user's or
// root's: another user's could be turned to another folder between two uses.
//
// Qt's atomic writer (QSettings) keeps the mode of a file that already exists and gives a
// new one the umask's, so a file is made here, owner-only, before such a writer first writes it.
//
// Only what the application makes and keeps is ever made owner-only: a folder may be one the user
// already had (VELTO_HOME set to the home folder), whose other files keep their modes. Nothing here
// walks a tree.
//
// A file of the application's name that belongs to another user is never opened: he could read
// what is written into it, or have put there what is read from it.
class OwnerOnly {
public:
    // The one rule for what may hold private data, looked at on what was opened (fstat): this
    // user's, and no one else may write it. Inline, so the modules that keep no link to the rest
    // (SQLite's, the network's) keep the same rule.
    [[nodiscard]] static bool isOwnersAlone(const struct stat& info)
    {
        return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    }
    // A plain file of this user's: the only thing the program reads or writes at one of its names
    // (its mode is then made 0600).
    [[nodiscard]] static bool isOwnFile(const struct stat& info)
    {
        return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    }
    // A folder that no one but this user may even enter (0700): where a socket is bound.
    [[nodiscard]] static bool isClosedFolder(const struct stat& info)
    {
        return S_ISDIR(info.st_mode) && isOwnersAlone(info) && (info.st_mode & 0077) == 0;
    }

    // What tells one file from another: a path that names the same device and inode later still
    // names that file.
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileId&) const = default;
    };

    // A folder held open by its descriptor (closed with the object).
    class Folder {
    public:
        Folder() = default;
        Folder(int fd, QString path);
        Folder(Folder&& other) noexcept;
        Folder& operator=(Folder&& other) noexcept;
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;
        ~Folder();

        [[nodiscard]] bool isOpen() const { return descriptor >= 0; }
        [[nodiscard]] int fd() const { return descriptor; }
        // Where the walk found it, links resolved: the name for libraries that open files by path
        // (SQLite, QSettings). No one but this user and root can change a folder on that
        // path, so the name keeps naming this folder unless they move it (isAtItsPath()).
        // Empty for a folder that is not open, and so is every file path in it.
        [[nodiscard]] const QString& path() const;
        [[nodiscard]] QString filePath(const QString& name) const;
        // A second descriptor of the same folder.
        [[nodiscard]] Folder duplicate() const;
        // A folder (the descriptor's) of this user's that no one else may write.
        [[nodiscard]] bool isPrivate() const;
        // True while path() names this folder.
        [[nodiscard]] bool isAtItsPath() const;

    private:
        int descriptor = -1;
        QString where;
    };

    // What walking to a folder found: the folder, open, or why not.
    struct Walk {
        enum Problem {
            None,
            // The path names nothing yet (and nothing was to be made).
            Absent,
            // A link on the way leads to nothing: whoever made it could make its folder later.
            LinkToNothing,
            NotAFolder,
            // A link on the way belongs to another user than this one and root.
            LinkOfAnotherUser,
            // A folder on the way belongs to another user than this one and root, or others may
            // write it without the sticky bit: either could put a folder of his own on the way.
            FolderOfAnotherUser,
            FolderOthersMayWrite,
            Unreachable,
        };
        Problem problem = None;
        Folder folder;
        // The path of what is at fault (the link, the folder on the way), with its owner and mode,
        // or the error that stopped the walk.
        QString at;
        uid_t owner = 0;
        mode_t mode = 0;
        int error = 0;
    };

    // Walks to the folder at path (made relative to the working folder) from "/", name by name,
    // and opens it. Links on the way are followed when they are this user's or root's; each
    // folder passed through must be this user's or root's and written by no one else (a sticky
    // folder such as /tmp aside). What the folder itself is, is left to the caller (isPrivate()).
    // With make, the folders that are absent are made (0700, whatever the umask), and what was
    // made is looked at again once open.
    [[nodiscard]] static Walk openFolder(const QString& path, bool make);
    // The same, for a path below a folder already open (which counts as passed through).
    [[nodiscard]] static Walk openFolder(const Folder& base, const QString& relative, bool make);

    // Opens a plain file of this user's in the folder with open(2)'s flags (O_CREAT makes it when
    // absent), never through a link and never waiting; the file becomes 0600. The descriptor
    // (close-on-exec), or -1: errno is EPERM for another user's file or anything that is not a
    // plain file, ELOOP for a link.
    static int openFile(const Folder& folder, const QString& name, int flags);
    // Writes the bytes into a new owner-only file in the folder and renames it over the name, all
    // relative to the folder's descriptor: a reader sees the old file or the new one, never a part,
    // and never with wider permissions. Only a plain file of this user's is replaced (EPERM for
    // anything else at the name, which stays). 0 when written, else the error that stopped it
    // (ENOSPC for a full disk); what was at the name before is then left as it was.
    [[nodiscard]] static int writeFile(const Folder& folder, const QString& name, const QByteArray& bytes);
    // The content of the plain file of this user's at the name in the folder, opened as openFile()
    // does; nothing when it is anything else, or longer than limit bytes.
    [[nodiscard]] static std::optional<QByteArray> readFile(const Folder& folder, const QString& name, qint64 limit);
    // Creates an empty file when absent, as openFile() does; the file becomes 0600 either way.
    // What it then is, or nothing when it is not a plain file of this user's.
    static std::optional<FileId> makeFile(const Folder& folder, const QString& name);
    // The file of that name in the folder (a link not followed), or nothing.
    static std::optional<FileId> idOf(const Folder& folder, const QString& name);
    // Makes an existing plain file of this user's in the folder 0600 (what an earlier version
    // wrote with the umask's mode); anything else of that name (a link, a folder, a FIFO, another
    // user's file, nothing) is left alone.
    static void restrictFile(const Folder& folder, const QString& name);
    // Makes the folder 0700 when it holds the application's files and nothing else (isOwn tells
    // its own names apart); an empty folder or one that holds anything of the user's keeps its
    // mode.
    static void restrictOwnFolder(const Folder& folder, const std::function<bool(const QString& name)>& isOwn);
    // True when something at the name would hold open(2) by path (a FIFO, a device, a socket, a
    // link, which could lead to one); a plain file, a folder or nothing would not. For names that
    // a library opens by path itself (Qt's INI writer and its lock file).
    [[nodiscard]] static bool holdsOpen(const Folder& folder, const QString& name);
    // Takes the advisory lock (flock) of the file of that name in the folder, made owner-only
    // when absent and opened as openFile() does, waiting at most waitMs for another process that
    // holds it. Nothing is written into it, so a full disk does not stop it. The descriptor that
    // holds the lock (closing it lets go), or -1 with errno (EWOULDBLOCK: still held by another).
    static int lockFile(const Folder& folder, const QString& name, int waitMs);
    // Why the folder's file system could not take a file of that many bytes now: the error of
    // reserving them in an unnamed file of the folder (ENOSPC, EDQUOT, EROFS...), 0 when it could.
    [[nodiscard]] static int roomError(const Folder& folder, qint64 bytes);
    // The names in the folder, one level ("." and ".." aside).
    static QStringList names(const Folder& folder);
};
