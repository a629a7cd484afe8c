/*
 * Tests that BlockingRequest::httpSend returns only once the server's answer is in, and what it
 * sends and returns. OneShotServer runs a one-connection server on a worker thread. It reads until
 * the head and the body that its Content-Length announces are in, records them in captured, then
 * writes a fixed answer and closes. Each test joins the worker before reading captured, so the
 * worker's writes are finished when the main thread looks. The last test sends to a port whose
 * listener is already closed and expects a null answer.
 */
#include "net/BlockingRequest.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <future>
#include <thread>

namespace {

// What the server read: head is everything before the blank line, without it; body is exactly the
// announced length after it, or stays empty if that never arrived.
struct Captured {
    QByteArray head;
    QByteArray body;
};

// A one-request HTTP server on its own thread (the sender blocks the test's thread).
class OneShotServer {
public:
    // Blocks until the worker is listening, so port is valid once the constructor returns; the
    // promise carries the port that listen on port 0 picked from the worker thread to this one.
    explicit OneShotServer(QByteArray answer)
    {
        std::promise<quint16> portReady;
        auto portFuture = portReady.get_future();
        // The promise is move-only, so it is moved into the lambda, and mutable lets the lambda
        // call set_value on its own copy.
        worker = std::thread([this, answer, ready = std::move(portReady)]() mutable {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            ready.set_value(server.serverPort());
            // With no connection within ten seconds the worker ends without answering, so the
            // destructor's join still returns.
            if (!server.waitForNewConnection(10000))
                return;
            QTcpSocket* socket = server.nextPendingConnection();
            QByteArray data;
            // Reads are gathered because the head and body may arrive in several pieces; the loop
            // ends after five quiet seconds or once the body is complete.
            while (socket->waitForReadyRead(5000)) {
                data += socket->readAll();
                const qsizetype end = data.indexOf("\r\n\r\n");
                if (end < 0)
                    continue;
                captured.head = data.left(end);
                const QByteArray lengthKey = "content-length:";
                qsizetype length = 0;
                // The header name is matched case-insensitively; for "Content-Length: 13\r",
                // trimming and lowering give "content-length: 13", mid(15) gives "13", and length
                // becomes 13.
                for (const QByteArray& line : captured.head.split('\n')) {
                    if (line.trimmed().toLower().startsWith(lengthKey))
                        length = line.trimmed().mid(lengthKey.size()).trimmed().toLongLong();
                }
                // The 4 skips the blank line's "\r\n\r\n"; with no Content-Length, length stays 0
                // and the body is taken empty as soon as the head is in.
                if (data.size() - end - 4 >= length) {
                    captured.body = data.mid(end + 4, length);
                    break;
                }
            }
            // The answer is written even when the loop gave up, so the sender is not left waiting
            // on a silent server.
            socket->write(answer);
            socket->waitForBytesWritten(5000);
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(2000);
        });
        port = portFuture.get();
    }
    ~OneShotServer()
    {
        // The tests join the worker themselves, so joinable keeps the destructor from joining a
        // second time.
        if (worker.joinable())
            worker.join();
    }
    quint16 port = 0;
    Captured captured;
    std::thread worker;
};

} // namespace

class TestBlockingRequest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void httpSendBlocksForTheAnswer()
    {
        OneShotServer server("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 13\r\n"
                             "Connection: close\r\n\r\n<xml>ok</xml>");
        const QByteArray answer = BlockingRequest::httpSend(
            QStringLiteral("http://127.0.0.1:%1/pay/unifiedorder").arg(server.port), QStringLiteral("POST"),
            QStringLiteral("<xml><body>公交</body></xml>"));
        // Joining first guarantees that captured has been fully written before it is read.
        server.worker.join();
        QCOMPARE(answer, QByteArray("<xml>ok</xml>"));
        const QByteArray head = server.captured.head.toLower();
        QVERIFY(head.startsWith("post /pay/unifiedorder http/1.1"));
        QVERIFY(head.contains("content-type: text/xml"));
        QVERIFY(head.contains("charset: utf-8"));
        // The body must be the parameter text's UTF-8 bytes, including its non-ASCII characters.
        QCOMPARE(server.captured.body, QStringLiteral("<xml><body>公交</body></xml>").toUtf8());
    }

    void httpSendAnswersAnErrorStatusBody()
    {
        OneShotServer server(
            "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfail");
        const QByteArray answer = BlockingRequest::httpSend(
            QStringLiteral("http://127.0.0.1:%1/").arg(server.port), QStringLiteral("GET"), QString());
        server.worker.join();
        // A 500 answer still hands back its body instead of a null result.
        QCOMPARE(answer, QByteArray("fail"));
    }

    void httpSendGivesNullWithoutAnAnswer()
    {
        // The probe's listener closes at the end of the block, leaving a port that refuses
        // connections.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        const QByteArray answer = BlockingRequest::httpSend(
            QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), QStringLiteral("POST"), QStringLiteral("x"));
        // isNull, not isEmpty: the test separates getting no answer at all from getting an empty
        // body.
        QVERIFY(answer.isNull());
    }
};

QTEST_GUILESS_MAIN(TestBlockingRequest)
#include "tst_blockingrequest.moc"
