/*
 * Default searches that start nothing and return false, so subclasses override only the searches
 * they support.
 */
#include "search/SearcherInterface.h"

bool SearcherInterface::poiSearchInCity(qint64, const QString&, const QString&)
{
    return false;
}

bool SearcherInterface::transitSearch(qint64, const QString&, const MapPoiInfo&, const MapPoiInfo&)
{
    return false;
}

bool SearcherInterface::busLineSearch(qint64, const QString&, const QString&)
{
    return false;
}
