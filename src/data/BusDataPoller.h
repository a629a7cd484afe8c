#pragma once

#include "net/Provider.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// What the three bus-data pollers share: a poll keyed by its address. The poller keeps asking only
// while the address built from its current subject equals the address it polls (taskUrl), so a
// change of subject ends the old chain at its next step. The next question goes out one interval
// after each answer; at most one re-poll is pending.
class BusDataPoller : public QObject, public ProviderDelegate {
    Q_OBJECT
public:
    ~BusDataPoller() override;

    [[nodiscard]] QString getTaskUrl() const { return taskUrl; }
    // Interval between an answer and the next question (tests shorten it).
    void setTrackInterval(int ms) { trackInterval = ms; }
    [[nodiscard]] int getTrackInterval() const { return trackInterval; }
    [[nodiscard]] Provider& client() { return *netProvider; }

    // The address built from the current fields; a null text when the subject is incomplete.
    [[nodiscard]] virtual QString getUrl() const = 0;

    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) final;

protected:
    explicit BusDataPoller(int interval);

    // Running: an address is polled and it is the current one.
    [[nodiscard]] bool checkTrack() const;
    [[nodiscard]] bool checkTrackUrl(const QString& url) const;
    // Polls url from now on: cancels the old chain's pending re-poll.
    void beginTrack(const QString& url);
    void stopTrack();
    void reTryTrack(const QString& url);
    void scheduleTrack(const QString& url, int delayMs);
    void doTrack(const QString& url);

    // Sends the question for url.
    virtual void startRequestNet(const QString& url) = 0;
    // A successful answer (code 0) of the current address: parse it and tell the delegate.
    // Answers whether the delegate is present (without one the chain ends).
    virtual bool hasDelegate() const = 0;
    virtual void deliver(const NetRequestPtr& task, const QByteArray& body) = 0;
    // A failed answer (code 1) of the current address; nothing by default.
    virtual void deliverFailure(const NetRequestPtr& task) { Q_UNUSED(task); }

    std::unique_ptr<Provider> netProvider;
    QString taskUrl;

private:
    void cancelPending(const QString& url);

    QTimer retryTimer;
    QString pendingUrl;
    int trackInterval;
};
