#pragma once

#include "config/OwnerOnly.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// The application's user defaults: small named values kept in an INI file in the data root.
// An absent key and a key holding an empty text are different things: objectForKey() answers an
// invalid QVariant and stringForKey() a null QString only for an absent key.
//
// Each object reads the file once and then answers from memory until synchronize(). Another
// program on the same data root may write the file meanwhile: a value rewritten whole from what
// was read (a list) goes through editObject(), which reads the file afresh first. A damaged or
// unusable file gives one log line per object and kind of failure; what can be read of a damaged
// file is kept, and the next write replaces it with a sound one.
class UserDefaults {
public:
    // The shared instance over UserDefaults.ini in the data root (AppConfig::dataRootFolder()).
    static UserDefaults& standardUserDefaults();
    // Drops the shared instance (after a test changed VELTO_HOME).
    static void resetStandardUserDefaults();

    // The file of that name in the folder (a second descriptor of it is held).
    UserDefaults(const OwnerOnly::Folder& folder, const QString& fileName);
    // The file at the path, its folder walked to and held open as OwnerOnly does.
    explicit UserDefaults(const QString& filePath);

    [[nodiscard]] bool contains(const QString& key) const;
    [[nodiscard]] QVariant objectForKey(const QString& key) const;
    [[nodiscard]] QString stringForKey(const QString& key) const;
    [[nodiscard]] bool boolForKey(const QString& key) const;
    [[nodiscard]] qint64 integerForKey(const QString& key) const;
    [[nodiscard]] QByteArray dataForKey(const QString& key) const;

    void setObject(const QVariant& value, const QString& key);
    void setBool(bool value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void removeObjectForKey(const QString& key);
    // Writes pending changes to the file and reads what other programs wrote to it since; true
    // when the file could be written (or nothing was pending).
    bool synchronize();

    // Answers the new value of a key from its stored one (invalid when absent): an invalid value
    // removes the key, nothing leaves the file as it is.
    using Change = std::function<std::optional<QVariant>(const QVariant& stored)>;
    // Rewrites the value under key from the file's current content, so that a value rewritten
    // whole keeps what another program changed in it: under a lock that other programs' edits wait
    // for, reads the file afresh, stores what change answers and synchronizes. Written when the
    // new value was written; Unchanged when change answered nothing; NotWritten when the lock or
    // the file could not be written (the cause is logged), and the stored value stays, on disk and
    // here.
    enum class Edit { Written, Unchanged, NotWritten };
    [[nodiscard]] Edit editObject(const QString& key, const Change& change);

private:
    // A fresh QSettings over the file (it reads the file, and writes what an earlier object could
    // not): QSettings keeps an object's first error for good, and a later step must answer for
    // itself.
    void reopen();
    // Logs the settings' error, once per kind for this object; true when there is none.
    bool reportStatus();
    // True when the file may be written: its folder, held open, is still a folder of the user's
    // that no one else may write and still at its path, and what is at the file's name, when
    // anything is, his. Looked at before each change and write; a change that may not be written
    // is dropped, logged once.
    bool mayWrite();
    // True when something at the file's name would hold Qt's reader or writer in open() (a FIFO,
    // a device, a link, which could lead to one); a file or a folder would not.
    [[nodiscard]] bool holdsOpen() const;
    // Why the file could not be written just now, in words for the log (the file system's error
    // when it has one: no space, no quota, read-only).
    [[nodiscard]] QString writeFailure() const;

    // The file's folder, opened once (OwnerOnly), and its name in it.
    OwnerOnly::Folder folder;
    QString fileName;
    // Where Qt's reader and writer find it: in the folder's path.
    QString filePath;
    std::unique_ptr<QSettings> settings;
    // The errors already logged.
    bool damageReported = false;
    bool accessReported = false;
    bool unsafeReported = false;
};
