#pragma once

#include "data/BusDataPoller.h"
#include "data/RealbusResult.h"

// Receives the real-time buses of the polled line at the polled station.
class RealbusTrackDelegate {
public:
    virtual ~RealbusTrackDelegate() = default;
    virtual void onRealBusTrackResult(const RealbusResult& result) { Q_UNUSED(result); }
    // A poll of the current line and station failed or gave no readable answer; failedInRow counts
    // the polls that failed since the last good answer (1 for the first). Polling goes on.
    virtual void onRealBusTrackFailed(int failedInRow) { Q_UNUSED(failedInRow); }
};

// Polls the approaching buses of one line at one station, 5 seconds after each answer.
class RealbusTrackProvider : public BusDataPoller {
    Q_OBJECT
public:
    // After this many failed polls in a row, what the last good answer showed is out of date.
    static constexpr int staleAfterFailures = 3;

    RealbusTrackProvider();

    void setDelegate(RealbusTrackDelegate* newDelegate) { delegate = newDelegate; }
    void setBusUid(const QString& value) { busUid = value; }
    void setStationUid(const QString& value) { stationUid = value; }
    void setGuid(const QString& value) { guid = value; }
    void setBuslineNum(qint32 value) { buslineNum = value; }
    void setTrackBuslineNum(qint32 value) { buslineNum = value; }
    [[nodiscard]] QString getBusUid() const { return busUid; }
    [[nodiscard]] QString getStationUid() const { return stationUid; }
    [[nodiscard]] QString getGuid() const { return guid; }
    [[nodiscard]] qint32 getBuslineNum() const { return buslineNum; }

    // Starts polling the current line and station; NO without both ids. A start for the address
    // already polled changes nothing.
    bool startTrackBusline();
    void stopTrackBusline();
    // The end of an alarm: stops and forgets the ids when they are these.
    void finishTrackBusline(const QString& lineUid, const QString& stationUidToFinish);

    [[nodiscard]] QString getUrl() const override;

protected:
    void startRequestNet(const QString& url) override;
    bool hasDelegate() const override { return delegate != nullptr; }
    void deliver(const NetRequestPtr& task, const QByteArray& body) override;
    void deliverFailure(const NetRequestPtr& task) override;

private:
    int failedInRow = 0;
    RealbusTrackDelegate* delegate = nullptr;
    QString busUid;
    QString stationUid;
    QString guid;
    qint32 buslineNum = 3;
};
