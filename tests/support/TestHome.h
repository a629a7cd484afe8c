#pragma once

#include <QTemporaryDir>

// A fresh data root and pasteboard folder for one test program: sets VELTO_HOME and
// VELTO_PASTEBOARDS, and makes the configuration and the user defaults read them again.
class TestHome {
public:
    TestHome();
    ~TestHome();
    QString path() const { return dir.path(); }
    // Writes velto.ini in the data root (INI text) and reloads the configuration.
    void writeConfig(const QByteArray& iniText);
    // Wipes the user defaults and the configuration cache (a new process would start like this).
    void reloadAll();

private:
    QTemporaryDir dir;
};
