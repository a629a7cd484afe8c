#pragma once

#include <QByteArray>
#include <QString>

// Files only their owner may read, written whole or not at all.
class PrivateFile {
public:
    // Writes the bytes into a new owner-only (0600) file beside the path and renames it over the
    // path, so a reader sees the old file or the new one, never a part, and never with wider
    // permissions whatever the umask.
    [[nodiscard]] static bool writeAtomically(const QString& path, const QByteArray& bytes);
};
