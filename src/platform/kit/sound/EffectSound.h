#pragma once

#include "platform/kit/SoundBackend.h"

#include <QSoundEffect>

// A sound of the audio module: a QSoundEffect; silent where the machine has no audio device.
class EffectSound : public SoundBackend {
public:
    explicit EffectSound(const QString& source);
    void play() override;

private:
    QSoundEffect effect;
};
