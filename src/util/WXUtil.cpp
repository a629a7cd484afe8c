#include "util/WXUtil.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <thread>

namespace {

constexpr int sendTimeoutMs = 5000;

// Runs on a thread of its own, so the caller's thread blocks without running its own events.
QByteArray sendOnThisThread(const QString& url, const QString& method, const QString& data)
{
    QNetworkAccessManager manager;
    QNetworkRequest request { QUrl(url) };
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));
    request.setRawHeader("charset", "UTF-8");
    request.setTransferTimeout(sendTimeoutMs);

    QNetworkReply* reply = manager.sendCustomRequest(request, method.toUtf8(), data.toUtf8());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(sendTimeoutMs, &loop, [reply] { reply->abort(); });
    if (!reply->isFinished())
        loop.exec();

    QByteArray body;
    // An HTTP answer counts whatever its status; only a failed exchange gives no body.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        body = reply->readAll();
        if (body.isNull())
            body = QByteArray("");
    }
    delete reply;
    return body;
}

} // namespace

QString WXUtil::md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString WXUtil::sha1(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QByteArray WXUtil::httpSend(const QString& url, const QString& method, const QString& data)
{
    QByteArray result;
    std::thread worker([&] { result = sendOnThisThread(url, method, data); });
    worker.join();
    return result;
}
