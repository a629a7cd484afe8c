/*
 * Drives a poll chain. beginTrack sets taskUrl, and doTrack sends the request through the
 * subclass. onProviderResponse hands the answer to the subclass, then reTryTrack schedules the
 * next request one interval later on the single-shot timer. Every step first checks that taskUrl
 * still equals getUrl, so a changed subject ends the chain.
 */
#include "data/BusDataPoller.h"

#include <QPointer>

BusDataPoller::BusDataPoller(int interval)
    : netProvider(std::make_unique<Provider>())
    , trackInterval(interval)
{
    netProvider->setProviderDelegate(this);
    retryTimer.setSingleShot(true);
    connect(&retryTimer, &QTimer::timeout, this, [this] {
        // Copied before the clear, since doTrack takes a reference that would otherwise see the
        // emptied text.
        const QString url = pendingUrl;
        pendingUrl.clear();
        doTrack(url);
    });
}

BusDataPoller::~BusDataPoller() = default;

bool BusDataPoller::checkTrack() const
{
    // A null taskUrl means polling has stopped.
    if (taskUrl.isNull())
        return false;
    const QString current = getUrl();
    return !current.isNull() && current == taskUrl;
}

bool BusDataPoller::checkTrackUrl(const QString& url) const
{
    const QString current = getUrl();
    return !current.isNull() && current == url;
}

void BusDataPoller::cancelPending(const QString& url)
{
    if (retryTimer.isActive() && pendingUrl == url) {
        retryTimer.stop();
        pendingUrl.clear();
    }
}

void BusDataPoller::beginTrack(const QString& url)
{
    cancelPending(taskUrl);
    taskUrl = url;
}

void BusDataPoller::stopTrack()
{
    // A request already sent goes on; its answer no longer matches and is dropped.
    cancelPending(taskUrl);
    taskUrl.clear();
}

void BusDataPoller::scheduleTrack(const QString& url, int delayMs)
{
    pendingUrl = url;
    retryTimer.start(delayMs);
}

void BusDataPoller::reTryTrack(const QString& url)
{
    if (!checkTrack())
        return;
    cancelPending(url);
    if (checkTrackUrl(url))
        scheduleTrack(url, trackInterval);
}

void BusDataPoller::doTrack(const QString& url)
{
    if (!checkTrack())
        return;
    cancelPending(url);
    if (checkTrackUrl(url))
        startRequestNet(url);
}

void BusDataPoller::onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result)
{
    // Answers for an address no longer polled, or arriving with no delegate, are dropped without
    // re-polling.
    if (!task || !hasDelegate() || !checkTrack() || !checkTrackUrl(task->url))
        return;
    // The delegate may stop, restart or release this poller while it handles the result.
    const QPointer<BusDataPoller> self(this);
    if (responseCode == 0) {
        // A result that is not a byte array is delivered as an empty body.
        const auto* body = std::any_cast<QByteArray>(&result);
        deliver(task, body ? *body : QByteArray());
    } else {
        deliverFailure(task);
    }
    // Re-polls after failures as well, but only while this poller still exists.
    if (self)
        reTryTrack(task->url);
}
