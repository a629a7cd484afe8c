/*
 * Plays one sound file through QSoundEffect; the module's exported factory creates it.
 */
#include "EffectSound.h"

#include <QUrl>

EffectSound::EffectSound(const QString& source)
{
    effect.setSource(QUrl(source));
}

void EffectSound::play()
{
    effect.play();
}

extern "C" Q_DECL_EXPORT SoundBackend* velto_sound_create(int version, const QString& source)
{
    // A caller built for another interface version gets nullptr rather than an object.
    if (version != SoundBackend::interfaceVersion)
        return nullptr;
    return new EffectSound(source);
}
