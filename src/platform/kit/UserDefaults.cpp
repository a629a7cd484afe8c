#include "platform/kit/UserDefaults.h"

#include "config/AppConfig.h"
#include "config/OwnerOnly.h"

namespace {
std::unique_ptr<UserDefaults>& sharedSlot()
{
    static std::unique_ptr<UserDefaults> shared;
    return shared;
}
} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_unique<UserDefaults>(AppConfig::dataRoot() + QStringLiteral("/UserDefaults.ini"));
    return *slot;
}

void UserDefaults::resetStandardUserDefaults()
{
    sharedSlot().reset();
}

UserDefaults::UserDefaults(const QString& filePath)
{
    // The file holds the device id, the favourites and the logged-in phone number: owner-only
    // from the start, and QSettings keeps the mode when it rewrites the file.
    OwnerOnly::makeFile(filePath);
    settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

bool UserDefaults::contains(const QString& key) const
{
    return settings->contains(key);
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    return settings->value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    if (!settings->contains(key))
        return QString();
    const QString text = settings->value(key).toString();
    return text.isNull() ? QStringLiteral("") : text;
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return settings->value(key, false).toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return settings->value(key, 0).toLongLong();
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    return settings->value(key).toByteArray();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    // Storing nothing removes the key, as storing nil does.
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isNull()))
        settings->remove(key);
    else
        settings->setValue(key, value);
}

void UserDefaults::setBool(bool value, const QString& key)
{
    settings->setValue(key, value);
}

void UserDefaults::setInteger(qint64 value, const QString& key)
{
    settings->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    settings->remove(key);
}

bool UserDefaults::synchronize()
{
    settings->sync();
    return settings->status() == QSettings::NoError;
}
