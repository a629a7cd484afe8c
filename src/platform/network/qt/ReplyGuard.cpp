#include "ReplyGuard.h"

#include <QDebug>
#include <QNetworkReply>
#include <QTimer>

#include <utility>

namespace {

constexpr char limitProperty[] = "veltoLimitPassed";
// How far Qt's network thread reads ahead of the guard.
constexpr qint64 readAheadBytes = 256 * 1024;

ReplyGuard* guardOf(QNetworkReply* reply)
{
    return reply->findChild<ReplyGuard*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void ReplyGuard::guard(QNetworkReply* reply, qint64 maxBytes, int deadlineMs)
{
    if (reply && !reply->isFinished())
        new ReplyGuard(reply, maxBytes, deadlineMs);
}

bool ReplyGuard::limitPassed(const QNetworkReply* reply)
{
    return reply && reply->property(limitProperty).toBool();
}

QByteArray ReplyGuard::takeBody(QNetworkReply* reply)
{
    if (!reply->isOpen())
        return QByteArray();
    ReplyGuard* guard = guardOf(reply);
    QByteArray whole = guard ? std::exchange(guard->body, QByteArray()) : QByteArray();
    whole += reply->readAll();
    return whole;
}

ReplyGuard::ReplyGuard(QNetworkReply* reply, qint64 maxBytes, int deadlineMs)
    : QObject(reply)
    , reply(reply)
    , maxBytes(maxBytes)
{
    // The reply's own buffer stays small and is emptied here as data comes. Qt's network thread
    // then reads no further ahead than that buffer and goes back to its events between reads, so
    // an abort reaches it at once and closes the connection. With an unbounded buffer, a server
    // that sends faster than the thread reads keeps it in its read loop: the aborted connection
    // stays open and read, and every other exchange of the thread waits.
    reply->setReadBufferSize(readAheadBytes);
    // A declared length over the cap ends the exchange before the body comes; a body without a
    // length (or with a false one) is counted as it arrives.
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyGuard::checkDeclaredLength);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyGuard::collect);
    auto* deadline = new QTimer(this);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this] { end("deadline passed"); });
    deadline->start(deadlineMs);
}

void ReplyGuard::checkDeclaredLength()
{
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > maxBytes)
        end("declared body over the size cap");
}

void ReplyGuard::collect()
{
    if (reply->isFinished() || limitPassed(reply))
        return;
    body += reply->readAll();
    if (body.size() > maxBytes)
        end("body over the size cap");
}

void ReplyGuard::end(const char* why)
{
    if (reply->isFinished() || limitPassed(reply))
        return;
    qWarning().noquote() << "request ended:" << why << reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    reply->setProperty(limitProperty, true);
    body.clear();
    reply->abort();
}
