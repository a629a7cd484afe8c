#pragma once

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

class QNetworkReply;

// Bounds one network exchange: a reply whose body grows past its size cap, or that is still open
// at its deadline, is aborted, so it finishes as failed through its owner's failure path, and its
// connection is closed at once. A server that sends without end, trickles bytes, or never answers
// costs at most the cap and the deadline.
//
// The guard collects the body as it comes, through a small read buffer (see the constructor), and
// is a child of the reply: it goes away with it.
class ReplyGuard : public QObject {
    Q_OBJECT
public:
    // Guards the reply; both bounds hold from now on.
    static void guard(QNetworkReply* reply, qint64 maxBytes, int deadlineMs);
    // Whether the reply was ended by its guard (too large or too late).
    [[nodiscard]] static bool limitPassed(const QNetworkReply* reply);
    // The whole body of a finished reply that is still open (what its guard collected and what is
    // left in the reply); empty for a reply that was aborted or closed.
    [[nodiscard]] static QByteArray takeBody(QNetworkReply* reply);

private:
    ReplyGuard(QNetworkReply* reply, qint64 maxBytes, int deadlineMs);
    void checkDeclaredLength();
    void collect();
    void end(const char* why);

    QNetworkReply* reply;
    qint64 maxBytes;
    QByteArray body;
};
