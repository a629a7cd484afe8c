#pragma once

#include <QString>

// The map kit's start, once at launch with the access key (a setting, "keys/mapAccessKey").
class MapManager {
public:
    // YES when the key has the kit's form (24 letters and digits) and the city data can be read; the
    // searches answer either way (with an error code when the city data is missing).
    bool start(const QString& accessKey);
    bool isStarted() const { return started; }

    static bool isAccessKey(const QString& key);

private:
    bool started = false;
};
