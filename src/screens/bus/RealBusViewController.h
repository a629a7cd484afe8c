#pragma once

#include "app/BaseViewController.h"
#include "platform/mapkit/MapBusLineResult.h"

#include <QString>

#include <memory>

// Screen 7: one bus line at one station with its approaching buses.
//
// Only what its openers hand over is kept so far: the line (mTag, the map kit's bus-line result),
// the station key (mKey; null chooses the line's last station) and the opposite direction (mObjs).
class RealBusViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit RealBusViewController(QWidget* parent = nullptr);

    [[nodiscard]] qint64 getMyViewPosition() const override { return 7; }
    void setFilter(const FilterObjPtr& filter, qint64 flag) override;

    [[nodiscard]] const std::shared_ptr<MapBusLineResult>& getBusLineResult() const { return busLineResult; }
    [[nodiscard]] QString getCurStation() const { return curStation; }
    [[nodiscard]] QString getBusRid() const { return busRid; }

private:
    std::shared_ptr<MapBusLineResult> busLineResult;
    QString curStation;
    QString busRid;
};
