#include "ReplyGuard.h"

#include <QDebug>
#include <QNetworkReply>
#include <QTimer>

namespace {
constexpr char limitProperty[] = "veltoLimitPassed";
}

void ReplyGuard::guard(QNetworkReply* reply, qint64 maxBytes, int deadlineMs)
{
    if (reply && !reply->isFinished())
        new ReplyGuard(reply, maxBytes, deadlineMs);
}

bool ReplyGuard::limitPassed(const QNetworkReply* reply)
{
    return reply && reply->property(limitProperty).toBool();
}

ReplyGuard::ReplyGuard(QNetworkReply* reply, qint64 maxBytes, int deadlineMs)
    : QObject(reply)
    , reply(reply)
    , maxBytes(maxBytes)
{
    // A declared length over the cap ends the exchange before the body comes; a body without a
    // length (or with a false one) is counted as it arrives.
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyGuard::check);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > this->maxBytes)
            end("body over the size cap");
    });
    connect(reply, &QNetworkReply::readyRead, this, &ReplyGuard::check);
    auto* deadline = new QTimer(this);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this] { end("deadline passed"); });
    deadline->start(deadlineMs);
}

// Nothing reads a guarded reply before it finishes, so what is available is all that came.
void ReplyGuard::check()
{
    if (reply->isFinished())
        return;
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > maxBytes)
        end("declared body over the size cap");
    else if (reply->bytesAvailable() > maxBytes)
        end("body over the size cap");
}

void ReplyGuard::end(const char* why)
{
    if (reply->isFinished() || limitPassed(reply))
        return;
    qWarning().noquote() << "request ended:" << why << reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    reply->setProperty(limitProperty, true);
    reply->abort();
}
