#include "util/MExtens.h"
#include "util/WXUtil.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <future>
#include <thread>

namespace {

struct Captured {
    QByteArray head;
    QByteArray body;
};

// A one-request HTTP server on its own thread (the sender blocks the test's thread).
class OneShotServer {
public:
    explicit OneShotServer(QByteArray answer)
    {
        std::promise<quint16> portReady;
        auto portFuture = portReady.get_future();
        worker = std::thread([this, answer, ready = std::move(portReady)]() mutable {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            ready.set_value(server.serverPort());
            if (!server.waitForNewConnection(10000))
                return;
            QTcpSocket* socket = server.nextPendingConnection();
            QByteArray data;
            while (socket->waitForReadyRead(5000)) {
                data += socket->readAll();
                const qsizetype end = data.indexOf("\r\n\r\n");
                if (end < 0)
                    continue;
                captured.head = data.left(end);
                const QByteArray lengthKey = "content-length:";
                qsizetype length = 0;
                for (const QByteArray& line : captured.head.split('\n')) {
                    if (line.trimmed().toLower().startsWith(lengthKey))
                        length = line.trimmed().mid(lengthKey.size()).trimmed().toLongLong();
                }
                if (data.size() - end - 4 >= length) {
                    captured.body = data.mid(end + 4, length);
                    break;
                }
            }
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
        if (worker.joinable())
            worker.join();
    }
    quint16 port = 0;
    Captured captured;
    std::thread worker;
};

} // namespace

class TestHashing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void digests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("md5");
        QTest::newRow("empty") << "" << "D41D8CD98F00B204E9800998ECF8427E";
        QTest::newRow("password") << "123456" << "E10ADC3949BA59ABBE56E057F20F883E";
        QTest::newRow("chinese as utf-8") << "沈阳" << "BE57FEE22B93AC3145DF2E17E1E5EE1B";
    }
    void digests()
    {
        QFETCH(QString, text);
        QFETCH(QString, md5);
        QCOMPARE(WXUtil::md5(text), md5);
        QCOMPARE(MExtens::MD5(text), md5);
    }

    void sha1IsLowerCase()
    {
        QCOMPARE(WXUtil::sha1(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
        QCOMPARE(WXUtil::sha1(QStringLiteral("沈阳")), QStringLiteral("2e2e7310ac7e5cec05754c244f301bf8023e7707"));
    }

    void urlEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("blank and slash") << "a b/c" << "a%20b%2Fc";
        QTest::newRow("unreserved stay") << "AZaz09-._~" << "AZaz09-._~";
        QTest::newRow("reserved all escaped") << "!*'();:@&=+$,/?%#[]"
                                              << "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D";
        QTest::newRow("chinese, three bytes each") << "沈阳" << "%E6%B2%88%E9%98%B3";
        QTest::newRow("empty") << "" << "";
    }
    void urlEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(MExtens::URLEncoding(text), encoded);
    }

    void httpSendBlocksForTheAnswer()
    {
        OneShotServer server("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 13\r\n"
                             "Connection: close\r\n\r\n<xml>ok</xml>");
        const QByteArray answer = WXUtil::httpSend(
            QStringLiteral("http://127.0.0.1:%1/pay/unifiedorder").arg(server.port), QStringLiteral("POST"),
            QStringLiteral("<xml><body>公交</body></xml>"));
        server.worker.join();
        QCOMPARE(answer, QByteArray("<xml>ok</xml>"));
        const QByteArray head = server.captured.head.toLower();
        QVERIFY(head.startsWith("post /pay/unifiedorder http/1.1"));
        QVERIFY(head.contains("content-type: text/xml"));
        QVERIFY(head.contains("charset: utf-8"));
        QCOMPARE(server.captured.body, QStringLiteral("<xml><body>公交</body></xml>").toUtf8());
    }

    void httpSendAnswersAnErrorStatusBody()
    {
        OneShotServer server("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfail");
        const QByteArray answer
            = WXUtil::httpSend(QStringLiteral("http://127.0.0.1:%1/").arg(server.port), QStringLiteral("GET"), QString());
        server.worker.join();
        QCOMPARE(answer, QByteArray("fail"));
    }

    void httpSendGivesNullWithoutAnAnswer()
    {
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        const QByteArray answer = WXUtil::httpSend(
            QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), QStringLiteral("POST"), QStringLiteral("x"));
        QVERIFY(answer.isNull());
    }
};

QTEST_GUILESS_MAIN(TestHashing)
#include "tst_hashing.moc"
