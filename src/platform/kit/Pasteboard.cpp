#include "platform/kit/Pasteboard.h"

#include "config/AppConfig.h"
#include "config/OwnerOnly.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

Pasteboard::Pasteboard(QString name)
    : pasteboardName(std::move(name))
{
}

QString Pasteboard::filePath(const QString& name)
{
    // The name is escaped whole ("/" included) and prefixed, so no name can leave the folder.
    return AppConfig::pasteboardDir() + QStringLiteral("/pb-") + QString::fromLatin1(QUrl::toPercentEncoding(name))
        + QStringLiteral(".json");
}

std::unique_ptr<Pasteboard> Pasteboard::pasteboardWithName(const QString& name, bool create)
{
    const QString path = filePath(name);
    if (!QFile::exists(path)) {
        if (!create)
            return nullptr;
        // Made owner-only first: the atomic write below keeps the mode it finds.
        if (!OwnerOnly::makeFile(path))
            return nullptr;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write("{}\n");
        if (!file.commit())
            return nullptr;
    }
    return std::unique_ptr<Pasteboard>(new Pasteboard(name));
}

void Pasteboard::removePasteboardWithName(const QString& name)
{
    QFile::remove(filePath(name));
}

QByteArray Pasteboard::dataForPasteboardType(const QString& type) const
{
    // Only a file of this user's is read: what another user put there is not taken for ours.
    const int fd = OwnerOnly::openFile(filePath(pasteboardName), O_RDONLY);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return QByteArray();
    }
    const QJsonValue item = QJsonDocument::fromJson(file.read(1 << 20)).object().value(type);
    if (!item.isString())
        return QByteArray();
    const auto decoded = QByteArray::fromBase64Encoding(item.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

bool Pasteboard::setData(const QByteArray& data, const QString& type)
{
    QJsonObject items;
    items.insert(type, QString::fromLatin1(data.toBase64()));
    const QString path = filePath(pasteboardName);
    if (!OwnerOnly::makeFile(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(items).toJson());
    return file.commit();
}
