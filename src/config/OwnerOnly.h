#pragma once

#include <QString>

// Everything the application writes (its data root, its pasteboard folder) is readable by its
// owner only, whatever the umask: folders 0700, files 0600.
//
// Qt's atomic writers (QSaveFile, QSettings) keep the mode of a file that already exists and give a
// new one the umask's, so a file is made here, owner-only, before such a writer first writes it.
class OwnerOnly {
public:
    // Creates the folder (and its parents) when absent; the folder itself becomes 0700.
    static bool makeFolder(const QString& path);
    // Creates an empty file when absent; the file becomes 0600 either way.
    static bool makeFile(const QString& path);
    // Every folder under root (root included) becomes 0700 and every file 0600: what earlier
    // versions wrote with the umask's modes. Symbolic links are left alone.
    static void restrictTree(const QString& root);
};
