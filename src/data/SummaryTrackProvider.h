#pragma once

#include "data/BusDataPoller.h"
#include "data/SummaryInfo.h"

// Receives the usage summary.
class SummaryTrackDelegate {
public:
    virtual ~SummaryTrackDelegate() = default;
    virtual void onSummaryTrackResult(const SummaryInfo& info) { Q_UNUSED(info); }
};

// Polls the usage summary, for all lines or for one, 10 seconds after each answer.
class SummaryTrackProvider : public BusDataPoller {
    Q_OBJECT
public:
    SummaryTrackProvider();

    void setDelegate(SummaryTrackDelegate* newDelegate) { delegate = newDelegate; }
    // nil or empty: all lines.
    void setBusUid(const QString& value) { busUid = value; }
    [[nodiscard]] QString getBusUid() const { return busUid; }

    bool startTrackSummary();
    void stopTrackSummary();

    [[nodiscard]] QString getUrl() const override;

protected:
    void startRequestNet(const QString& url) override;
    bool hasDelegate() const override { return delegate != nullptr; }
    void deliver(const NetRequestPtr& task, const QByteArray& body) override;

private:
    SummaryTrackDelegate* delegate = nullptr;
    QString busUid;
};
