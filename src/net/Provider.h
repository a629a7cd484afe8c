#pragma once

#include "net/ProviderDelegate.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

// The application's one HTTP client. Each call sends one asynchronous request and answers the
// delegate with code 0 and the whole body once the exchange completed (whatever its HTTP status),
// or with code 1 when offline, when no request could be made, or when the exchange failed.
//
// Every open request keeps its own receive buffer, so overlapping calls on one client never mix
// their bodies. The delegate is held weakly: a delegate that is gone receives nothing.
class Provider : public QObject {
    Q_OBJECT
public:
    explicit Provider(QObject* parent = nullptr);
    ~Provider() override;

    void setProviderDelegate(ProviderDelegate* delegate);
    [[nodiscard]] ProviderDelegate* providerDelegate() const;

    // GET with the reachability check.
    void getDataFromNet(const NetRequestPtr& task);
    void getDataFromNet(const NetRequestPtr& task, bool checkNet);
    // POST of the text in UTF-8 (a null text sends no body), with the reachability check.
    void getDataFromNet(const NetRequestPtr& task, const QString& postData);
    void getDataFromNet(const NetRequestPtr& task, const QString& postData, bool checkNet);
    // A literal would otherwise pick the bool overload.
    void getDataFromNet(const NetRequestPtr& task, const char* postData) = delete;
    // canBRun: the request may go on while the application is in the background.
    void getDataFromNetCanBRun(const NetRequestPtr& task, const QString& postData, bool canBRun);
    // The worker behind the entry points above.
    void getDataFromNet(const NetRequestPtr& task, const QString& postData, bool canBRun, bool checkNet);

    // Number of open requests.
    [[nodiscard]] int openTaskCount() const { return static_cast<int>(taskArray.size()); }

    // Transfer time-out (a connection idle this long fails); 60 seconds. Tests shorten it.
    void setTimeoutMs(int ms) { timeoutMs = ms; }
    // Bounds of every exchange: a body larger than maxBytes, or an exchange still open after
    // deadlineMs, ends as failed (code 1). Tests lower them.
    void setLimits(qint64 maxBytes, int deadlineMs)
    {
        this->maxBytes = maxBytes;
        this->deadlineMs = deadlineMs;
    }

    // Nothing calls it; kept with the client's interface.
    void doResponseErr() { }

private:
    void answer(const NetRequestPtr& task, qint64 responseCode, const std::any& result);

    // Open requests by exchange, each with its own receive buffer (in the network module).
    QHash<quint64, NetRequestPtr> taskArray;
    ProviderDelegate* delegate = nullptr;
    std::weak_ptr<void> delegateLife;
    int timeoutMs = 60000;
    qint64 maxBytes;
    int deadlineMs;
};
