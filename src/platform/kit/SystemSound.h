#pragma once

#include <QString>

#include <memory>

class QSoundEffect;

// A short sound from the resources (":/sounds/NAME.TYPE"), played without waiting; silent where
// the machine has no audio device.
class SystemSound {
public:
    // The sound, or nullptr when the resource is missing.
    static std::unique_ptr<SystemSound> create(const QString& name, const QString& type);
    ~SystemSound();

    void play();
    [[nodiscard]] int playCount() const { return plays; }
    [[nodiscard]] QString source() const { return path; }

private:
    explicit SystemSound(const QString& path);
    QString path;
    std::unique_ptr<QSoundEffect> effect;
    int plays = 0;
};
