#include "platform/kit/SystemSound.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

std::unique_ptr<SystemSound> SystemSound::create(const QString& name, const QString& type)
{
    const QString path = QStringLiteral(":/sounds/") + name + QLatin1Char('.') + type;
    if (!QFileInfo::exists(path))
        return nullptr;
    return std::unique_ptr<SystemSound>(new SystemSound(path));
}

SystemSound::SystemSound(const QString& path)
    : path(path)
{
}

SystemSound::~SystemSound() = default;

void SystemSound::play()
{
    ++plays;
    // Made on first use: opening the audio device is kept off the start-up path.
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
    }
    effect->play();
}
