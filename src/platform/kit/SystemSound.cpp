/*
 * Wraps a resource sound whose playback comes from a lazily loaded audio module shared by every
 * sound. create checks only that the resource exists. The first play builds the backend through
 * the module's entry function.
 */
#include "platform/kit/SystemSound.h"

#include "platform/kit/PluginModule.h"
#include "platform/kit/SoundBackend.h"

#include <QFileInfo>

std::unique_ptr<SystemSound> SystemSound::create(const QString& name, const QString& type)
{
    // For example, name "alarm" and type "wav" give ":/sounds/alarm.wav"; play later prefixes
    // "qrc" to pass "qrc:/sounds/alarm.wav".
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

PluginModule& SystemSound::module()
{
    static PluginModule audio(PluginModule::pathOf(QStringLiteral("velto-sound.so")));
    return audio;
}

void SystemSound::play()
{
    // The count grows even when no audio is available.
    ++plays;
    // Made on first use: loading the audio stack and opening the device stay off the start.
    if (!backend) {
        // A failed play leaves the backend empty, so the next play tries again. This flag is
        // shared by all sounds, so the warning is printed once per process.
        static bool failureLogged = false;
        const auto create = module().entry<SoundBackend>();
        if (create)
            backend.reset(create(SoundBackend::interfaceVersion, QStringLiteral("qrc") + path));
        if (!backend) {
            if (!failureLogged)
                qWarning("sound: no audio (%s)",
                    qPrintable(
                        create ? QStringLiteral("the audio module is of another version") : module().errorString()));
            failureLogged = true;
            return;
        }
    }
    backend->play();
}
