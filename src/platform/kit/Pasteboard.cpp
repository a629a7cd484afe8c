#include "platform/kit/Pasteboard.h"

#include "config/AppConfig.h"
#include "config/OwnerOnly.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Pasteboard::Pasteboard(QString name)
    : pasteboardName(std::move(name))
{
}

QString Pasteboard::fileName(const QString& name)
{
    // The name is escaped whole ("/" included) and prefixed, so no name can leave the folder.
    return QStringLiteral("pb-") + QString::fromLatin1(QUrl::toPercentEncoding(name)) + QStringLiteral(".json");
}

bool Pasteboard::write(const QString& name, const QByteArray& content)
{
    // Written whole beside the name and renamed over it, owner-only, in the folder held open.
    return OwnerOnly::writeFile(AppConfig::pasteboardFolder(), fileName(name), content) == 0;
}

std::unique_ptr<Pasteboard> Pasteboard::pasteboardWithName(const QString& name, bool create)
{
    const OwnerOnly::Folder& folder = AppConfig::pasteboardFolder();
    if (!folder.isOpen())
        return nullptr;
    struct stat info {};
    const bool exists
        = ::fstatat(folder.fd(), QFile::encodeName(fileName(name)).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && (!create || !write(name, "{}\n")))
        return nullptr;
    return std::unique_ptr<Pasteboard>(new Pasteboard(name));
}

void Pasteboard::removePasteboardWithName(const QString& name)
{
    const OwnerOnly::Folder& folder = AppConfig::pasteboardFolder();
    if (folder.isOpen())
        ::unlinkat(folder.fd(), QFile::encodeName(fileName(name)).constData(), 0);
}

QByteArray Pasteboard::dataForPasteboardType(const QString& type) const
{
    // Only a file of this user's is read: what another user put there is not taken for ours.
    const std::optional<QByteArray> bytes
        = OwnerOnly::readFile(AppConfig::pasteboardFolder(), fileName(pasteboardName), 1 << 20);
    if (!bytes)
        return QByteArray();
    const QJsonValue item = QJsonDocument::fromJson(*bytes).object().value(type);
    if (!item.isString())
        return QByteArray();
    const auto decoded
        = QByteArray::fromBase64Encoding(item.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

bool Pasteboard::setData(const QByteArray& data, const QString& type)
{
    QJsonObject items;
    items.insert(type, QString::fromLatin1(data.toBase64()));
    return write(pasteboardName, QJsonDocument(items).toJson());
}
