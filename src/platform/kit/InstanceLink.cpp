#include "platform/kit/InstanceLink.h"

#include "platform/kit/URLOpener.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {
// One message: URLs one a line, closed by an empty line; the answer is "ok\n".
constexpr int maxUrls = 32;
constexpr qsizetype maxLine = 16 * 1024;
constexpr int readTimeoutMs = 3000;
} // namespace

InstanceLink::InstanceLink(const QString& dataRoot, QObject* parent)
    : QObject(parent)
    , path(serverPath(dataRoot))
{
    server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server, &QLocalServer::newConnection, this, &InstanceLink::onConnection);
}

InstanceLink::~InstanceLink()
{
    server.close();
}

QString InstanceLink::serverPath(const QString& dataRoot)
{
    QString root = QDir(dataRoot).canonicalPath();
    if (root.isEmpty())
        root = QDir(dataRoot).absolutePath();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray key = QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/velto-") + QString::fromLatin1(key) + QStringLiteral(".sock");
}

QList<QUrl> InstanceLink::urlArguments(const QStringList& arguments)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QList<QUrl> urls;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!scheme.match(arguments.at(i)).hasMatch())
            continue;
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (url.isValid())
            urls.append(url);
    }
    return urls;
}

bool InstanceLink::sendToRunning(const QString& dataRoot, const QStringList& urls, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath(dataRoot));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    for (const QString& url : urls) {
        QByteArray line = url.toUtf8();
        line.replace('\n', QByteArray()).replace('\r', QByteArray());
        message += line + '\n';
    }
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer.startsWith("ok\n");
}

bool InstanceLink::listen()
{
    if (server.isListening())
        return true;
    if (server.listen(path))
        return true;
    if (server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Someone answers there: another program runs on this data root. Otherwise the socket was
    // left by a program that ended without closing it.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(path);
    return server.listen(path);
}

void InstanceLink::onConnection()
{
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that says nothing, or too much, is dropped.
        QTimer::singleShot(readTimeoutMs, socket, [socket]() { socket->abort(); });
        auto lines = std::make_shared<QList<QUrl>>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, lines]() {
            if (socket->bytesAvailable() > maxLine * (maxUrls + 1)) {
                socket->abort();
                return;
            }
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().chopped(1);
                if (line.isEmpty()) {
                    const QList<QUrl> urls = *lines;
                    lines->clear();
                    socket->write("ok\n");
                    socket->disconnectFromServer();
                    for (const QUrl& url : urls)
                        URLOpener::shared().openURL(url);
                    if (!urls.isEmpty())
                        Q_EMIT received(urls);
                    return;
                }
                const QUrl url(QString::fromUtf8(line), QUrl::StrictMode);
                if (line.size() > maxLine || lines->size() >= maxUrls || !url.isValid() || url.scheme().isEmpty()) {
                    socket->abort();
                    return;
                }
                lines->append(url);
            }
        });
    }
}
