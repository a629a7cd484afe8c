#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// The application's user defaults: small named values kept in an INI file in the data root.
// An absent key and a key holding an empty text are different things: objectForKey() answers an
// invalid QVariant and stringForKey() a null QString only for an absent key.
class UserDefaults {
public:
    // The shared instance over AppConfig::dataRoot()/UserDefaults.ini.
    static UserDefaults& standardUserDefaults();
    // Drops the shared instance (after a test changed VELTO_HOME).
    static void resetStandardUserDefaults();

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
    // Writes pending changes to the file.
    bool synchronize();

private:
    std::unique_ptr<QSettings> settings;
};
