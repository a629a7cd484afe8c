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
    // Caps by kind of answer: bus-data and business answers are a few kilobytes of JSON, pictures
    // a few hundred kilobytes.
    static constexpr qint64 dataAnswerMaxBytes = 2 * 1024 * 1024;
    static constexpr qint64 businessReplyMaxBytes = 1024 * 1024;
    static constexpr qint64 imageMaxBytes = 8 * 1024 * 1024;
    // No exchange of the application lasts longer than this, whatever the server does.
    static constexpr int deadlineMs = 60000;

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
