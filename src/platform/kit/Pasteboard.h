#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Named persistent pasteboards: small stores of typed items shared by every installation on the
// machine that uses the same names. Each lives in a file in AppConfig::pasteboardFolder(), a folder
// outside the application's data root, so wiping the data root keeps them. Without a usable folder
// there are none.
class Pasteboard {
public:
    // The pasteboard of that name; when it does not exist, a new empty one if create is YES, else
    // nullptr.
    [[nodiscard]] static std::unique_ptr<Pasteboard> pasteboardWithName(const QString& name, bool create);
    // Removes a pasteboard and its items.
    static void removePasteboardWithName(const QString& name);

    [[nodiscard]] QString name() const { return pasteboardName; }
    // Every pasteboard kept here survives the process; the flag is kept for callers that ask.
    void setPersistent(bool value) { persistent = value; }
    [[nodiscard]] bool isPersistent() const { return persistent; }

    // The item of a type; a null QByteArray when there is none or the store is unreadable.
    [[nodiscard]] QByteArray dataForPasteboardType(const QString& type) const;
    // Replaces the pasteboard's items with this one. Answers whether it was stored.
    bool setData(const QByteArray& data, const QString& type);

private:
    explicit Pasteboard(QString name);
    // The file of a pasteboard in AppConfig::pasteboardFolder().
    [[nodiscard]] static QString fileName(const QString& name);
    // Replaces the pasteboard's file with the content, owner-only.
    static bool write(const QString& name, const QByteArray& content);

    QString pasteboardName;
    bool persistent = true;
};
