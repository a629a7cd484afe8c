#include "screens/bus/RealBusViewController.h"

RealBusViewController::RealBusViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

void RealBusViewController::setFilter(const FilterObjPtr& filter, qint64 flag)
{
    Q_UNUSED(flag)
    if (!filter)
        return;
    if (const auto* line = std::any_cast<std::shared_ptr<MapBusLineResult>>(&filter->mTag))
        busLineResult = *line;
    curStation = filter->mKey;
    if (const auto* rid = std::any_cast<QString>(&filter->mObjs))
        busRid = *rid;
}
