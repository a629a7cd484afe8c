/*
 * Runs the development server as a child process and talks to it over HTTP on the loopback. The
 * constructor starts it on port 0 and reads its standard output until a listening line gives the
 * real port. readLog gathers that output into complete lines, which log and verificationCode
 * search. Each request goes through exchange, which blocks on a local event loop until the reply
 * finishes, so control calls return only once the server has answered.
 */
#include "DevServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Sends a GET, or a POST when body is given, and waits for it to finish; the transfer gives up
// after 30 seconds without progress.
QByteArray exchange(const QString& url, const QByteArray* body, const QByteArray& contentType, int* status)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{ QUrl(url) };
    request.setTransferTimeout(30000);
    QNetworkReply* reply = nullptr;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        reply = manager.post(request, *body);
    } else {
        reply = manager.get(request);
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status)
        *status = code;
    QByteArray answer = reply->readAll();
    // Status 0 means no HTTP answer arrived, and this returns a null array. An answer with an
    // empty body becomes a non-null empty array, so callers can tell the two apart.
    if (code == 0)
        answer = QByteArray();
    else if (answer.isNull())
        answer = QByteArray("");
    reply->deleteLater();
    return answer;
}

} // namespace

DevServer::DevServer(const QStringList& extraArguments)
{
#ifdef VELTO_DEVSERVER
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { readLog(); });
    process.start(QStringLiteral(VELTO_DEVSERVER),
                  QStringList{ QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--city"),
                               QStringLiteral(VELTO_SOURCE_DIR "/resources/city/shenyang.json") }
                      + extraArguments);
    const QDeadlineTimer deadline(15000);
    static const QRegularExpression listening(QStringLiteral("^listening 127\\.0\\.0\\.1:(\\d+)$"));
    while (port == 0 && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        readLog();
        for (const QString& line : std::as_const(lines)) {
            const auto match = listening.match(line);
            if (match.hasMatch())
                port = quint16(match.captured(1).toUInt());
        }
    }
    // On failure the port stays 0, so isRunning is false, and the collected output is printed to
    // show why.
    if (port == 0)
        qWarning("velto-devserver did not start: %s", qPrintable(lines.join(QLatin1Char('\n'))));
#else
    Q_UNUSED(extraArguments);
    qWarning("velto-devserver is not built");
#endif
}

DevServer::~DevServer()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks the server to stop and gives it 5 seconds, then kills it and waits up to 2 more
    // seconds.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

QString DevServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

// Seconds are written with three decimals: setClock(28800, 2) requests
// devserver/clock?t=28800.000&speed=2. Success means HTTP 200.
bool DevServer::setClock(double seconds, double speed)
{
    int status = 0;
    get(QStringLiteral("devserver/clock?t=%1&speed=%2").arg(seconds, 0, 'f', 3).arg(speed), &status);
    return status == 200;
}

bool DevServer::setFault(const QString& mode, const QString& pathPrefix, int delayMs)
{
    QString path = QStringLiteral("devserver/fault?mode=") + mode;
    // The prefix is percent-encoded, so "bus/summary" travels as bus%2Fsummary; an empty prefix
    // sends an empty path value, and a negative delay leaves the delay out.
    path += QStringLiteral("&path=") + QString::fromLatin1(QUrl::toPercentEncoding(pathPrefix));
    if (delayMs >= 0)
        path += QStringLiteral("&delay=%1").arg(delayMs);
    int status = 0;
    get(path, &status);
    return status == 200;
}

QByteArray DevServer::get(const QString& path, int* status) const
{
    return exchange(baseUrl() + path, nullptr, QByteArray(), status);
}

QJsonObject DevServer::nextBus(const QString& lineUid, const QString& stationUid) const
{
    const QJsonObject answer
        = QJsonDocument::fromJson(get(QStringLiteral("bus/station/query?lid=%1&sid=%2&num=1").arg(lineUid, stationUid)))
              .object();
    // Takes the first entry of the first line in the answer, since the query asked for one bus
    // (num=1).
    return answer.value(QStringLiteral("lines"))
        .toArray()
        .first()
        .toObject()
        .value(QStringLiteral("list"))
        .toArray()
        .first()
        .toObject();
}

QByteArray DevServer::post(
    const QString& path, const QByteArray& body, const QByteArray& contentType, int* status) const
{
    return exchange(baseUrl() + path, &body, contentType, status);
}

void DevServer::readLog()
{
    // Output can end mid-line, so only text up to each newline becomes a line and the rest waits
    // in pending. From "ab\ncd", "ab" is stored and "cd" waits.
    pending += process.readAllStandardOutput();
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        lines.append(QString::fromUtf8(pending.left(end)));
        pending.remove(0, end + 1);
    }
}

QStringList DevServer::log()
{
    readLog();
    return lines;
}

QString DevServer::verificationCode(const QString& phone)
{
    // The phone is escaped so that characters such as + match literally; the code is the digits
    // that follow it.
    const QRegularExpression pattern(
        QStringLiteral("^verification code %1 (\\d+)").arg(QRegularExpression::escape(phone)));
    const QDeadlineTimer deadline(3000);
    // The body runs at least once, so output already buffered is read even after the deadline;
    // each pass waits up to 50 ms for more.
    do {
        process.waitForReadyRead(50);
        readLog();
        // Lines are searched newest first, so the latest code for the phone wins.
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            const auto match = pattern.match(lines[i]);
            if (match.hasMatch())
                return match.captured(1);
        }
    } while (!deadline.hasExpired());
    return QString();
}
