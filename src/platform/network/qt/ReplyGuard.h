#pragma once

#include <QObject>
#include <QtGlobal>

class QNetworkReply;

// Bounds one network exchange: a reply whose body grows past its size cap, or that is still open
// at its deadline, is aborted, so it finishes as failed through its owner's failure path. A server
// that sends without end, trickles bytes, or never answers costs at most the cap and the deadline.
//
// The guard is a child of the reply and goes away with it.
class ReplyGuard : public QObject {
    Q_OBJECT
public:
    // Guards the reply; both bounds hold from now on.
    static void guard(QNetworkReply* reply, qint64 maxBytes, int deadlineMs);
    // Whether the reply was ended by its guard (too large or too late).
    [[nodiscard]] static bool limitPassed(const QNetworkReply* reply);

private:
    ReplyGuard(QNetworkReply* reply, qint64 maxBytes, int deadlineMs);
    void check();
    void end(const char* why);

    QNetworkReply* reply;
    qint64 maxBytes;
};
