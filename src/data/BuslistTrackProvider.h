#pragma once

#include "data/BusDataPoller.h"
#include "data/BusInfo.h"

#include <QList>

// Receives the lines passing the polled station with their next buses.
class BuslistTrackDelegate {
public:
    virtual ~BuslistTrackDelegate() = default;
    virtual void onBusListTrackResult(const QList<BusInfo>& lines) { Q_UNUSED(lines); }
    // An answer of the polled station failed (offline, transport, or no usable rows); polling goes
    // on. Lets a screen end a busy state that waits for the answer.
    virtual void onBusListTrackFailed() { }
};

// Polls the lines passing one station, 20 seconds after each answer. Each request carries a
// counter "r"; an immediate start counts it up, so that it always asks a new address.
class BuslistTrackProvider : public BusDataPoller {
    Q_OBJECT
public:
    BuslistTrackProvider();

    void setDelegate(BuslistTrackDelegate* newDelegate) { delegate = newDelegate; }
    void setStationUid(const QString& value) { stationUid = value; }
    [[nodiscard]] QString getStationUid() const { return stationUid; }
    [[nodiscard]] qint32 getTaskNum() const { return taskNum; }
    // Delay of the first request of a deferred start; 5 seconds (tests shorten it).
    void setFirstDelay(int ms) { firstDelay = ms; }

    // now YES: ask at once; NO: first request after the first delay.
    bool startTrackBuslist(bool now);
    void stopTrackBuslist();

    [[nodiscard]] QString getUrl() const override;

protected:
    void startRequestNet(const QString& url) override;
    bool hasDelegate() const override { return delegate != nullptr; }
    void deliver(const NetRequestPtr& task, const QByteArray& body) override;
    void deliverFailure(const NetRequestPtr& task) override;

private:
    BuslistTrackDelegate* delegate = nullptr;
    QString stationUid;
    qint32 taskNum = 0;
    int firstDelay = 5000;
};
