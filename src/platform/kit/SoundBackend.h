#pragma once

#include <QString>

// A loaded sound of the audio module (header only, so the module needs only Qt's libraries). The
// module exports one C function, SoundBackend::entryPoint, of type CreateFunction: given the
// interface version it was built for and the sound's address ("qrc:/sounds/alarm.wav"), it returns
// a new sound, or nullptr when the versions differ. The caller owns it.
class SoundBackend {
public:
    static constexpr int interfaceVersion = 1;
    static constexpr const char* entryPoint = "velto_sound_create";
    using CreateFunction = SoundBackend* (*)(int version, const QString& source);

    virtual ~SoundBackend() = default;
    // Plays the sound once, without waiting (once it is loaded, when it is still loading).
    virtual void play() = 0;
};
