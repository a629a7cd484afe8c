#pragma once

#include <QString>

#include <memory>

class PluginModule;
class SoundBackend;

// A short sound from the resources (":/sounds/NAME.TYPE"), played without waiting; silent where
// the machine has no audio device. The audio stack comes from the audio module (velto-sound.so),
// loaded when a sound first plays, so it never weighs on the start; a module that cannot be loaded
// leaves the sounds silent, with a log line.
class SystemSound {
public:
    // The sound, or nullptr when the resource is missing.
    static std::unique_ptr<SystemSound> create(const QString& name, const QString& type);
    ~SystemSound();

    void play();
    [[nodiscard]] int playCount() const { return plays; }
    [[nodiscard]] QString source() const { return path; }
    // Whether this sound reached the audio module (false before its first play).
    [[nodiscard]] bool isAudible() const { return backend != nullptr; }

    // The audio module every sound uses.
    static PluginModule& module();

private:
    explicit SystemSound(const QString& path);
    QString path;
    std::unique_ptr<SoundBackend> backend;
    int plays = 0;
};
