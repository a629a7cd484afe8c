#pragma once

#include <QString>
#include <QStringList>

// Permission bits of files as the system stores them (the tests check owner-only modes).
class FileModes {
public:
    // st_mode & 0777 of the path; -1 when it does not exist.
    static int mode(const QString& path);
    // Every file and folder under root (root included) whose mode is not owner-only: 0600 for
    // files, 0700 for folders. Each entry reads "path 0644".
    static QStringList notOwnerOnly(const QString& root);
};
