#include "platform/mapkit/MapManager.h"

#include "platform/mapkit/MapCityData.h"

bool MapManager::isAccessKey(const QString& key)
{
    if (key.size() != 24)
        return false;
    for (const QChar c : key)
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return true;
}

bool MapManager::start(const QString& accessKey)
{
    // The city data is read on the first search, not on the start-up path.
    started = isAccessKey(accessKey) && MapCityData::sharedAvailable();
    return started;
}
