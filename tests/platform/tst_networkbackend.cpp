/*
 * Tests the network backend end to end against scripted servers on loopback addresses.
 * ScriptedServer cuts each request off its raw socket, records it in asked and writes whatever
 * bytes its answer function returns, so a test controls every byte of the reply and can check
 * every byte of the request. TestAuthority runs openssl to make a certificate authority and server
 * certificates for the TLS cases. The exchange helper starts a request on Network::backend() and
 * spins the event loop until the callback fires, which is also what lets the servers, living on
 * the same thread, answer. Tests that set proxy or certificate variables unset them through scope
 * guards, so later tests see the environment initTestCase left.
 */
#include "TestHome.h"

#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"

#include <QSet>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A server on 127.0.0.1 that answers every request with the raw bytes a test gives (by request),
// and keeps what it was asked, on which connection.
class ScriptedServer : public QObject {
public:
    // One parsed request: method and target come from the request line, head holds the request
    // line and every header line, and body holds Content-Length bytes.
    struct Asked {
        QByteArray method;
        QByteArray target;
        QByteArray head;
        QByteArray body;
        // Numbered from 1 in accept order; tests find the socket as open[connection - 1], which
        // holds only while no earlier connection has closed, since closing removes it from open.
        int connection = 0;
    };
    // With empty bytes nothing is written and the request stays unanswered, so a test can answer
    // later by writing to the socket in open itself.
    struct Answer {
        QByteArray bytes;
        bool close = false; // close the connection once the bytes are written
        bool reset = false; // reset the connection a moment after the bytes are written
    };

    // Over TLS with the configuration's certificate when one is given; on another loopback address
    // (127.0.0.2 ...) when one is given: another host.
    explicit ScriptedServer(
        const QSslConfiguration& tls = QSslConfiguration(), const QHostAddress& address = QHostAddress::LocalHost)
        : server(tls.isNull() ? new QTcpServer : new QSslServer)
        , scheme(tls.isNull() ? "http" : "https")
    {
        // A QSslServer only when a configuration was given; a plain QTcpServer otherwise.
        if (auto* secure = qobject_cast<QSslServer*>(server.get()))
            secure->setSslConfiguration(tls);
        // Port 0 lets the system pick a free port; on failure QVERIFY records the failure and
        // leaves the constructor early.
        QVERIFY(server->listen(address, 0));
        connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            // Drains every waiting connection; ++connections numbers them from 1 in accept order.
            while (QTcpSocket* socket = server->nextPendingConnection())
                serve(socket, ++connections);
        });
    }
    QString baseUrl() const
    {
        return QStringLiteral("%1://%2:%3/").arg(scheme, server->serverAddress().toString()).arg(server->serverPort());
    }
    // The same server under another name: another origin, and another host for cookies.
    QString otherOriginUrl() const
    {
        // Only reaches this server when it listens where localhost resolves, so it is used with
        // servers on the default address.
        return QStringLiteral("%1://localhost:%2/").arg(scheme).arg(server->serverPort());
    }
    // Counts recorded requests of one method, e.g. 1 for "CONNECT" when the proxy was asked once.
    int count(const QByteArray& method) const
    {
        return int(std::count_if(asked.begin(), asked.end(), [&](const Asked& one) { return one.method == method; }));
    }

    // Called synchronously inside readyRead for each whole request, so it must be set before the
    // first request arrives.
    std::function<Answer(const Asked&)> answer;
    // Appended before answer is called, so the answer function already sees its own request here.
    QList<Asked> asked;
    int connections = 0;
    // Sockets still connected, in accept order; a socket leaves it on disconnect.
    QList<QTcpSocket*> open;

private:
    // Serves one accepted socket: records it, then parses requests as their bytes arrive, possibly
    // several per read.
    void serve(QTcpSocket* socket, int connection)
    {
        open.append(socket);
        // Removing the socket shifts the later ones down, which changes the index that
        // open[connection - 1] relies on.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            open.removeAll(socket);
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection] {
            // Bytes of a request not yet whole are kept in a dynamic property of the socket
            // between reads, since one request may arrive over several readyRead signals.
            QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
            for (;;) {
                // The head ends at the first blank line; only CRLF line ends are recognised here.
                const qsizetype end = pending.indexOf("\r\n\r\n");
                if (end < 0)
                    break;
                Asked request;
                // end + 2 keeps the CRLF of the last header line, so tests can search for
                // "\r\nName: value\r\n" even for the last header.
                request.head = pending.left(end + 2);
                // value() gives an empty array for a missing word, so a malformed request line
                // still yields a record.
                const QList<QByteArray> words = request.head.left(request.head.indexOf("\r\n")).split(' ');
                request.method = words.value(0);
                request.target = words.value(1);
                qsizetype length = 0;
                // Lines split on '\n' keep their '\r', which trimmed() removes; mid(15) skips the
                // 15 characters of "content-length:"; the last such header wins and a value that
                // is no number reads as 0.
                for (const QByteArray& line : request.head.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                // Waits for the rest of the body; the partial request is stored in the property
                // below and parsed again on the next read.
                if (pending.size() < end + 4 + length)
                    break;
                // A body sent in chunks has no Content-Length here and so is recorded as empty.
                request.body = pending.mid(end + 4, length);
                request.connection = connection;
                // Consumes this request so a second one already in the buffer is parsed on the
                // next turn of the loop.
                pending.remove(0, end + 4 + length);
                asked.append(request);
                // The answer is asked for after the request is recorded, one answer per request.
                const Answer reply = answer(request);
                socket->write(reply.bytes);
                // Returning skips storing the leftovers: any bytes after this request are dropped
                // with the connection going away.
                if (reply.reset) {
                    // A reset (no orderly close) once the bytes are out.
                    QTimer::singleShot(100, socket, [socket] {
                        // SO_LINGER on with a zero timeout makes closing the descriptor send a
                        // reset instead of an orderly FIN; the 100 ms delay lets the written bytes
                        // leave first.
                        const linger now { 1, 0 };
                        setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof(now));
                        socket->abort();
                    });
                    return;
                }
                if (reply.close) {
                    // Qt closes the connection only after pending writes are flushed, so the
                    // answer bytes still reach the client.
                    socket->disconnectFromHost();
                    return;
                }
            }
            // Keeps the unparsed rest, empty when every request was whole.
            socket->setProperty("pending", pending);
        });
    }

    // Owns either a QTcpServer or a QSslServer; the pendingConnectionAvailable connection works
    // for both.
    std::unique_ptr<QTcpServer> server;
    QString scheme;
};

// A certificate authority made for the test, and server certificates it signed.
class TestAuthority {
public:
    // Makes a self-signed authority with a P-256 key, valid two days, in the temporary directory;
    // a failed step records the failure, and every later server() call then fails and returns a
    // null configuration.
    TestAuthority()
    {
        QVERIFY(dir.isValid());
        QVERIFY(openssl({ "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Velto Test Authority" }));
    }
    // The authority certificate, for SSL_CERT_FILE.
    QString file() const { return dir.filePath(QStringLiteral("ca.pem")); }

    // A server's TLS configuration with a certificate for the subject alternative name given
    // ("IP:127.0.0.1", "DNS:other.test").
    QSslConfiguration server(const QString& name)
    {
        // Each call gets its own base name (server1, server2 ...) so certificates made in one test
        // do not overwrite each other.
        const QString base = QStringLiteral("server%1").arg(++made);
        QFile extensions(dir.filePath(base + QStringLiteral(".ext")));
        // A default QSslConfiguration is null, which the tests check with isNull to see that
        // making the certificate failed.
        if (!extensions.open(QIODevice::WriteOnly) || extensions.write("subjectAltName=" + name.toUtf8() + "\n") <= 0)
            return {};
        extensions.close();
        // First a key and a signing request, then the authority signs it, taking the subject
        // alternative name from the .ext file; -CAcreateserial makes the serial file on first use.
        if (!openssl({ "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                base + ".key", "-out", base + ".csr", "-subj", "/CN=Velto Test Server" })
            || !openssl({ "x509", "-req", "-in", base + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-out", base + ".pem", "-days", "2", "-extfile", base + ".ext" }))
            return {};
        QFile key(dir.filePath(base + QStringLiteral(".key")));
        if (!key.open(QIODevice::ReadOnly))
            return {};
        // Starts from the default configuration so the defaults stay and only the chain and key
        // are set.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(QSslCertificate::fromPath(dir.filePath(base + QStringLiteral(".pem"))));
        // QSsl::Ec matches the EC key made above; the key is read as PEM, QSslKey's default
        // encoding.
        tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
        return tls;
    }

private:
    // Runs openssl in the temporary directory so the relative file names resolve there; false on a
    // failed start, a 30 s timeout, a crash or a nonzero exit.
    bool openssl(const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral("openssl"), arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    // Removed with every file in it when the authority is destroyed.
    QTemporaryDir dir;
    int made = 0;
};

// The zlib wrapper is chosen by windowBits: 31 (15 + 16) writes a gzip header and trailer, 15 the
// zlib wrapper, -15 raw deflate with neither. The buffer, sized from deflateBound plus 32, holds
// the whole output, so one Z_FINISH call is enough and the result is cut to the bytes written.
QByteArray compressed(const QByteArray& data, int windowBits)
{
    z_stream stream {};
    deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// head must end with the CRLF of its last line; e.g. withBody("HTTP/1.1 200 OK\r\n", "ok") gives
// "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok".
QByteArray withBody(const QByteArray& head, const QByteArray& body)
{
    return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One chunk with its size in hexadecimal and the last chunk: "hello" gives
// "5\r\nhello\r\n0\r\n\r\n".
QByteArray chunked(const QByteArray& body)
{
    return QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
}

// context lives only for this call and is the callback's receiver; qWaitFor processes events,
// which lets the servers on this thread read and answer. After 10 s the result has only
// errorString set, so checks on complete or body fail instead of the test hanging.
NetworkBackend::Response exchange(const NetworkBackend::Request& request)
{
    std::optional<NetworkBackend::Response> done;
    QObject context;
    Network::backend()->start(request, &context, [&done](const NetworkBackend::Response& r) { done = r; });
    if (!QTest::qWaitFor([&done] { return done.has_value(); }, 10000)) {
        NetworkBackend::Response none;
        none.errorString = QStringLiteral("no answer in 10 s");
        return none;
    }
    return *done;
}

// Only the URL is set; method, body, headers and time-out keep the Request defaults.
NetworkBackend::Request get(const QString& url)
{
    NetworkBackend::Request request;
    request.url = QUrl(url);
    return request;
}

} // namespace

// The network module speaks HTTP/1.1 as the application's servers expect: framing, codings, error
// statuses, redirects and kept-alive connections.
class TestNetworkBackend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The TestHome is kept for the whole run.
    void initTestCase()
    {
        home = std::make_unique<TestHome>();
        // Read once, when the module starts.
        QVERIFY(keyLogDir.isValid());
        // Must be set before the first Network::backend() call below; keyLogDir exists from the
        // test object's construction.
        qputenv("SSLKEYLOGFILE", keyLogDir.filePath(QStringLiteral("keys")).toUtf8());
        // Later tests call Network::backend() without checking it.
        QVERIFY(Network::backend());
    }

    // close says whether the server closes after writing, reset whether it resets; complete false
    // means the response must carry no status and no body.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("complete"); // else a failure: no status, no body
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reset");
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        QTest::newRow("length") << withBody(ok, "hello") << false << true << 200 << QByteArray("hello") << false;
        // A chunk extension (;x=1) and a trailer header (X-T) must both be skipped, leaving "hello
        // world".
        QTest::newRow("chunked, with an extension and a trailer")
            << ok + "Transfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n6\r\n world\r\n0\r\nX-T: 1\r\n\r\n"
            << false << true << 200 << QByteArray("hello world") << false;
        // No length and no chunks: the body lasts until the server closes.
        QTest::newRow("until the connection closes")
            << ok + "Connection: close\r\n\r\nhello" << true << true << 200 << QByteArray("hello") << false;
        QTest::newRow("gzip") << withBody(ok + "Content-Encoding: gzip\r\n", compressed("hello gzip", 31)) << false
                              << true << 200 << QByteArray("hello gzip") << false;
        QTest::newRow("deflate") << withBody(ok + "Content-Encoding: deflate\r\n", compressed("hello zlib", 15))
                                 << false << true << 200 << QByteArray("hello zlib") << false;
        // The deflate coding is also accepted when the stream lacks the zlib header and trailer.
        QTest::newRow("deflate without zlib's wrapper")
            << withBody(ok + "Content-Encoding: deflate\r\n", compressed("raw deflate", -15)) << false << true << 200
            << QByteArray("raw deflate") << false;
        QTest::newRow("HTTP/1.0 until the connection closes")
            << QByteArray("HTTP/1.0 200 OK\r\n\r\nold") << true << true << 200 << QByteArray("old") << false;
        // The gzip bytes are framed as one chunk whose size is the compressed length in
        // hexadecimal.
        QTest::newRow("chunked gzip") << ok + "Transfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n\r\n"
                + QByteArray::number(compressed("in chunks", 31).size(), 16) + "\r\n" + compressed("in chunks", 31)
                + "\r\n0\r\n\r\n" << false
                                      << true << 200 << QByteArray("in chunks") << false;
        // The interim 100 answer is skipped and the 200 after it is the response.
        QTest::newRow("100 Continue first") << "HTTP/1.1 100 Continue\r\n\r\n" + withBody(ok, "ok") << false << true
                                            << 200 << QByteArray("ok") << false;
        QTest::newRow("bare line feeds") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nok") << false << true
                                         << 200 << QByteArray("ok") << false;
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << true << 204
                                    << QByteArray() << false;
        QTest::newRow("404 keeps its body") << withBody("HTTP/1.1 404 Not Found\r\n", "not here") << false << true
                                            << 404 << QByteArray("not here") << false;
        QTest::newRow("500") << withBody("HTTP/1.1 500 Internal Server Error\r\n", "oops") << false << true << 500
                             << QByteArray("oops") << false;
        // Empty bytes with close: the connection ends with nothing written.
        QTest::newRow("closed before answering") << QByteArray() << true << false << 0 << QByteArray() << false;
        // Ten bytes are declared and three arrive before the close.
        QTest::newRow("closed inside a declared body")
            << ok + "Content-Length: 10\r\n\r\nabc" << true << false << 0 << QByteArray() << false;
        // A body counts only when it is whole, and only in a coding the request offered.
        const QByteArray gzip = compressed("hello gzip", 31);
        const QByteArray zlib = compressed("hello zlib", 15);
        // chopped(8) drops the gzip trailer (CRC-32 and length), so the stream never ends.
        QTest::newRow("gzip cut before its end") << withBody(ok + "Content-Encoding: gzip\r\n", gzip.chopped(8))
                                                 << false << false << 0 << QByteArray() << false;
        // chopped(4) drops the zlib Adler-32 trailer.
        QTest::newRow("deflate cut before its end") << withBody(ok + "Content-Encoding: deflate\r\n", zlib.chopped(4))
                                                    << false << false << 0 << QByteArray() << false;
        // br is not among the codings the request offers (gzip and deflate, checked in
        // requestShape).
        QTest::newRow("unknown coding") << withBody(ok + "Content-Encoding: br\r\n", "brotli?") << false << false << 0
                                        << QByteArray() << false;
        // The same coding named twice is not accepted, though the body is one gzip stream.
        QTest::newRow("two codings") << withBody(ok + "Content-Encoding: gzip\r\nContent-Encoding: gzip\r\n", gzip)
                                     << false << false << 0 << QByteArray() << false;
        // close is false, so only the reset ends the close-delimited body, and a reset end does
        // not count as whole.
        QTest::newRow("until the connection closes, ended by a reset")
            << ok + "Connection: close\r\n\r\nhel" << false << false << 0 << QByteArray() << true;
        // The Content-Encoding value sits on a continuation line, which must be joined to the
        // header.
        QTest::newRow("folded Content-Encoding") << withBody(ok + "Content-Encoding:\r\n gzip\r\n", gzip) << false
                                                 << true << 200 << QByteArray("hello gzip") << false;
    }
    // Each row gets a fresh server whose answer ignores the request.
    void answers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, close);
        QFETCH(bool, complete);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reset);
        ScriptedServer server;
        // Captures the fetched row values by reference; they outlive the exchange.
        server.answer = [&](const ScriptedServer::Asked&) { return ScriptedServer::Answer { answer, close, reset }; };
        const NetworkBackend::Response response = exchange(get(server.baseUrl() + QStringLiteral("bus/summary")));
        QCOMPARE(response.complete, complete);
        QVERIFY(!response.limitPassed);
        // A failure carries no status and nothing of what a broken answer left (a part of its body).
        QCOMPARE(response.httpStatus, complete ? status : 0);
        QCOMPARE(response.body, complete ? body : QByteArray());
        // errorString is empty exactly when the exchange completed.
        QCOMPARE(response.errorString.isEmpty(), complete);
    }

    // Framing that HTTP/1.1 calls an error fails the exchange, whatever body came with it.
    void framingErrorsFail_data()
    {
        // Each row is one raw answer; the server closes after writing it.
        QTest::addColumn<QByteArray>("answer");
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const QByteArray gzip = compressed("hello gzip", 31);
        // Two different Content-Length values conflict.
        QTest::newRow("two different lengths") << ok + "Content-Length: 5\r\nContent-Length: 3\r\n\r\nabcde";
        // Only decimal digits make a valid length: hexadecimal, trailing letters and a sign all
        // fail.
        QTest::newRow("length in hexadecimal") << ok + "Content-Length: 0x5\r\n\r\nabcde";
        QTest::newRow("length with letters after it") << ok + "Content-Length: 5abc\r\n\r\nabcde";
        QTest::newRow("length with a sign") << ok + "Content-Length: +5\r\n\r\nabcde";
        // gzip as the sole transfer coding leaves the body with no framing.
        QTest::newRow("gzip as the transfer coding") << ok + "Transfer-Encoding: gzip\r\n\r\n" + gzip;
        // chunked is last, but a transfer coding other than chunked before it still fails.
        QTest::newRow("gzip, then chunked") << ok + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked(gzip);
        QTest::newRow("unknown coding, then chunked")
            << ok + "Transfer-Encoding: foo, chunked\r\n\r\n" + chunked("hello");
        // A 101 answer to a request that asked for no upgrade fails; the bytes after it must not
        // become a body.
        QTest::newRow("switching protocols, unasked")
            << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\nafter");
    }
    void framingErrorsFail()
    {
        QFETCH(QByteArray, answer);
        ScriptedServer server;
        // true is close: the server closes after writing, which ends answers that have no length.
        server.answer = [&](const ScriptedServer::Asked&) { return ScriptedServer::Answer { answer, true }; };
        const NetworkBackend::Response response = exchange(get(server.baseUrl() + QStringLiteral("bus/summary")));
        QVERIFY(!response.complete);
        QVERIFY(!response.limitPassed);
        QVERIFY(!response.errorString.isEmpty());
        QVERIFY(response.body.isEmpty());
    }

    // What the request carries: method, target with its query, body and the caller's headers.
    void requestShape()
    {
        // requestShape checks one POST as the server recorded it.
        ScriptedServer server;
        server.answer = [](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "{}") };
        };
        // The target is already percent-encoded and must reach the server byte for byte.
        NetworkBackend::Request request = get(server.baseUrl() + QStringLiteral("bus/a%20b?x=1&y=%E5%A5%BD"));
        request.method = "POST";
        request.body = "{\"k\":1}";
        request.headers = { { "Content-Type", "application/json; charset=utf-8" }, { "Accept", "application/json" } };
        QCOMPARE(exchange(request).body, QByteArray("{}"));
        QCOMPARE(server.asked.size(), 1);
        const ScriptedServer::Asked& asked = server.asked.first();
        QCOMPARE(asked.method, QByteArray("POST"));
        QCOMPARE(asked.target, QByteArray("/bus/a%20b?x=1&y=%E5%A5%BD"));
        QCOMPARE(asked.body, QByteArray("{\"k\":1}"));
        // Lowercased so header names match whatever case the backend writes.
        const QByteArray head = asked.head.toLower();
        // The Host header carries the port, for any port the server got.
        QVERIFY(head.contains("\r\nhost: 127.0.0.1:"));
        QVERIFY(head.contains("\r\ncontent-type: application/json; charset=utf-8\r\n"));
        QVERIFY(head.contains("\r\naccept: application/json\r\n"));
        // Accept-Encoding is not among the caller's headers, so the backend adds it.
        const qsizetype coding = head.indexOf("\r\naccept-encoding: ");
        QVERIFY(coding > 0);
        // Cuts out just that header line, up to its CRLF.
        const QByteArray codings = head.mid(coding, head.indexOf("\r\n", coding + 2) - coding);
        QVERIFY2(codings.contains("gzip") && codings.contains("deflate"), codings.constData());
    }

    // An exchange carries nothing of the one before it (the module may run it on the same libcurl
    // handle): its method, body, headers and whether the answer has a body are its own.
    void nothingCarriedToTheNextExchange_data()
    {
        // The HEAD row checks that the next GET's body is read although the HEAD answer's body was
        // not.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("POST with a body") << QByteArray("POST") << QByteArray("payload");
        QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("payload");
        QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray();
    }
    void nothingCarriedToTheNextExchange()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        ScriptedServer server;
        server.answer = [](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "ok") };
        };
        // The first exchange sets method, body and an extra header; the second sets none of them.
        NetworkBackend::Request before = get(server.baseUrl() + QStringLiteral("before"));
        before.method = method;
        before.body = body;
        before.headers = { { "X-Before", "1" } };
        QVERIFY(exchange(before).complete);
        const NetworkBackend::Response after = exchange(get(server.baseUrl() + QStringLiteral("after")));
        QCOMPARE(after.body, QByteArray("ok"));
        QCOMPARE(server.asked.size(), 2);
        const ScriptedServer::Asked& asked = server.asked.at(1);
        QCOMPARE(asked.method, QByteArray("GET"));
        QCOMPARE(asked.body, QByteArray());
        // The header must not reappear on the second request.
        QVERIFY2(!asked.head.contains("X-Before"), asked.head.constData());
    }

    // Redirects are followed to http and https addresses only; 303 (and 301, 302 after a POST)
    // asks again with GET and no body, 307 and 308 repeat the request.
    void redirects_data()
    {
        // An empty method means no second request may be sent.
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("method"); // of the second request; empty: none is sent
        QTest::addColumn<bool>("bodyAgain");
        QTest::newRow("302, relative") << QByteArray("302 Found") << QByteArray("/moved?a=1") << QByteArray("GET")
                                       << false;
        QTest::newRow("303") << QByteArray("303 See Other") << QByteArray("/moved?a=1") << QByteArray("GET") << false;
        QTest::newRow("307") << QByteArray("307 Temporary Redirect") << QByteArray("/moved?a=1") << QByteArray("POST")
                             << true;
        // ABSOLUTE/ is replaced in the test once the server's port is known.
        QTest::newRow("308, absolute") << QByteArray("308 Permanent Redirect") << QByteArray("ABSOLUTE/moved?a=1")
                                       << QByteArray("POST") << true;
        // A file: location must not be followed.
        QTest::newRow("to a file") << QByteArray("302 Found") << QByteArray("file:///etc/hostname") << QByteArray()
                                   << false;
    }
    void redirects()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, method);
        QFETCH(bool, bodyAgain);
        ScriptedServer server;
        // The port is known only after listen, so the absolute location is built here.
        location.replace("ABSOLUTE/", server.baseUrl().toUtf8());
        server.answer = [&](const ScriptedServer::Asked& asked) {
            // /moved ends the chain; every other target is redirected with the row's status and
            // location.
            if (asked.target.startsWith("/moved"))
                return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "arrived") };
            return ScriptedServer::Answer { withBody("HTTP/1.1 " + status + "\r\nLocation: " + location + "\r\n", "") };
        };
        NetworkBackend::Request request = get(server.baseUrl() + QStringLiteral("start"));
        // Every row starts with a POST carrying a body, so the 302 row shows the switch to GET and
        // the 307 and 308 rows the repeat.
        request.method = "POST";
        request.body = "payload";
        const NetworkBackend::Response response = exchange(request);
        // A refused redirect fails the exchange and only the first request reaches the server.
        if (method.isEmpty()) {
            QVERIFY(!response.complete);
            QCOMPARE(server.asked.size(), 1);
            return;
        }
        QVERIFY(response.complete);
        QCOMPARE(response.httpStatus, 200);
        QCOMPARE(response.body, QByteArray("arrived"));
        QCOMPARE(server.asked.size(), 2);
        QCOMPARE(server.asked.at(1).method, method);
        QCOMPARE(server.asked.at(1).target, QByteArray("/moved?a=1"));
        QCOMPARE(server.asked.at(1).body, bodyAgain ? QByteArray("payload") : QByteArray());
    }

    // Every answer redirects to /again, so only the backend's redirect limit ends the chain; the
    // bounds leave the exact limit to the backend.
    void redirectLoopEnds()
    {
        ScriptedServer server;
        server.answer = [](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody("HTTP/1.1 302 Found\r\nLocation: /again\r\n", "") };
        };
        const NetworkBackend::Response response = exchange(get(server.baseUrl() + QStringLiteral("again")));
        QVERIFY(!response.complete);
        QCOMPARE(response.errorString, QStringLiteral("Too many redirects"));
        QVERIFY(server.asked.size() > 1 && server.asked.size() < 100);
    }

    // Headers the caller set for one server do not follow a redirect to another.
    void callerHeadersStayWithTheirOrigin()
    {
        // other is made first so first's answer can name its address; otherOriginUrl reaches other
        // under the host name localhost.
        ScriptedServer other;
        other.answer = [](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "there") };
        };
        ScriptedServer first;
        first.answer = [&other](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody(
                "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + other.otherOriginUrl().toUtf8() + "landed\r\n", "") };
        };
        NetworkBackend::Request request = get(first.baseUrl() + QStringLiteral("start"));
        request.headers = { { "Authorization", "Bearer secret" }, { "X-Session", "s1" } };
        QCOMPARE(exchange(request).body, QByteArray("there"));
        QCOMPARE(first.asked.size(), 1);
        // Compared with the caller's spelling: the header reaches the first server as given.
        QVERIFY(first.asked.first().head.contains("\r\nAuthorization: Bearer secret\r\n"));
        QCOMPARE(other.asked.size(), 1);
        QCOMPARE(other.asked.first().target, QByteArray("/landed"));
        QVERIFY2(!other.asked.first().head.contains("secret") && !other.asked.first().head.contains("X-Session"),
            other.asked.first().head.constData());
    }

    // A 307 to another origin sends the body again with the headers that describe it; credentials
    // stay with the origin.
    void crossOriginRedirectKeepsTheBodyType()
    {
        // Same pair of servers as above, now with a POST body.
        ScriptedServer other;
        other.answer = [](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "there") };
        };
        ScriptedServer first;
        first.answer = [&other](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody(
                "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + other.otherOriginUrl().toUtf8() + "landed\r\n", "") };
        };
        NetworkBackend::Request request = get(first.baseUrl() + QStringLiteral("start"));
        request.method = "POST";
        request.body = "{\"k\":1}";
        request.headers = { { "Content-Type", "application/json" }, { "Authorization", "Bearer secret" } };
        QCOMPARE(exchange(request).body, QByteArray("there"));
        QCOMPARE(other.asked.size(), 1);
        const ScriptedServer::Asked& landed = other.asked.first();
        QCOMPARE(landed.method, QByteArray("POST"));
        QCOMPARE(landed.body, QByteArray("{\"k\":1}"));
        // The body's type goes with the body to the other origin while Authorization does not.
        QVERIFY2(landed.head.contains("\r\nContent-Type: application/json\r\n"), landed.head.constData());
        QVERIFY2(!landed.head.contains("secret"), landed.head.constData());
    }

    // Cookies are kept for the program's life and sent back only to the server that set them.
    void cookiesGoBackToTheirServer()
    {
        // The cookie's path /cookie covers /cookie/next.
        ScriptedServer server;
        server.answer = [](const ScriptedServer::Asked& asked) {
            if (asked.target == "/cookie/login")
                return ScriptedServer::Answer { withBody(
                    "HTTP/1.1 200 OK\r\nSet-Cookie: session=abc; Path=/cookie\r\n", "in") };
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "ok") };
        };
        QCOMPARE(exchange(get(server.baseUrl() + QStringLiteral("cookie/login"))).body, QByteArray("in"));
        QCOMPARE(exchange(get(server.baseUrl() + QStringLiteral("cookie/next"))).body, QByteArray("ok"));
        // Same server, host name localhost: another host, so the cookie must stay behind.
        QCOMPARE(exchange(get(server.otherOriginUrl() + QStringLiteral("cookie/next"))).body, QByteArray("ok"));
        QCOMPARE(server.asked.size(), 3);
        QVERIFY2(server.asked.at(1).head.contains("\r\nCookie: session=abc\r\n"), server.asked.at(1).head.constData());
        QVERIFY2(!server.asked.at(2).head.contains("session=abc"), server.asked.at(2).head.constData());
    }

    // The cookie store is bounded: a server that sets new cookies without end leaves its host the
    // newest 64 KiB of them, and hosts together keep at most 1 MiB, the oldest dropped first.
    void cookieStoreIsBounded()
    {
        // 15 new cookies of 4 KB on each answer to /flood; /look shows what is sent back.
        const auto serveCookies = [](ScriptedServer& server, int& made) {
            server.answer = [&made](const ScriptedServer::Asked& asked) {
                QByteArray head = "HTTP/1.1 200 OK\r\n";
                if (asked.target == "/login")
                    head += "Set-Cookie: session=early\r\n";
                for (int i = 0; asked.target == "/flood" && i < 15; ++i, ++made)
                    head += "Set-Cookie: c" + QByteArray::number(made) + "=" + QByteArray(4000, 'v') + "\r\n";
                return ScriptedServer::Answer { withBody(head, "ok") };
            };
        };
        // Requests /look and returns the Cookie header value that request carried, or empty when
        // none was sent or the answer was not "ok".
        const auto sentBack = [](ScriptedServer& server) {
            QByteArray cookies;
            if (exchange(get(server.baseUrl() + QStringLiteral("look"))).body == "ok")
                for (const QByteArray& line : server.asked.last().head.split('\n'))
                    if (line.startsWith("Cookie: "))
                        cookies = line.mid(8).trimmed();
            return cookies;
        };

        // After login and 20 floods of 15, made is 300, so c285 to c299 are the newest.
        int made = 0;
        ScriptedServer flooded;
        serveCookies(flooded, made);
        QCOMPARE(exchange(get(flooded.baseUrl() + QStringLiteral("login"))).body, QByteArray("ok"));
        for (int round = 0; round < 20; ++round)
            QCOMPARE(exchange(get(flooded.baseUrl() + QStringLiteral("flood"))).body, QByteArray("ok"));
        // 300 cookies of about 4 KB, about 1.2 MB, were offered to one host.
        const QByteArray sent = sentBack(flooded);
        QVERIFY2(sent.size() <= 64 * 1024, QByteArray::number(sent.size()).constData());
        // Checks the newest 15 are sent; session, set first, and c0 must be gone.
        for (int newest = made - 15; newest < made; ++newest)
            QVERIFY(sent.contains("c" + QByteArray::number(newest) + "="));
        QVERIFY(!sent.contains("session=") && !sent.contains("c0="));

        // One cookie on another host, then 18 hosts (127.0.0.3 ...) flooding: 1.1 MiB in all.
        int once = 0;
        ScriptedServer early(QSslConfiguration(), QHostAddress(QStringLiteral("127.0.0.2")));
        serveCookies(early, once);
        QCOMPARE(exchange(get(early.baseUrl() + QStringLiteral("login"))).body, QByteArray("ok"));
        QCOMPARE(sentBack(early), QByteArray("session=early"));
        // counts is sized before any reference into it is taken and hosts holds pointers, so the
        // counters and servers captured by the answers never move.
        std::vector<int> counts(18);
        std::vector<std::unique_ptr<ScriptedServer>> hosts;
        // Each host floods twice, making c0 to c29, about 120 KB, of which its host limit keeps
        // the newest; 18 hosts at up to 64 KiB each pass 1 MiB together.
        for (int host = 0; host < 18; ++host) {
            hosts.push_back(std::make_unique<ScriptedServer>(
                QSslConfiguration(), QHostAddress(QStringLiteral("127.0.0.%1").arg(host + 3))));
            serveCookies(*hosts.back(), counts[host]);
            for (int round = 0; round < 2; ++round)
                QCOMPARE(exchange(get(hosts.back()->baseUrl() + QStringLiteral("flood"))).body, QByteArray("ok"));
        }
        QCOMPARE(sentBack(early), QByteArray());
        // The last host's newest cookie survives.
        QVERIFY(sentBack(*hosts.back()).contains("c29="));
    }

    // A GET whose kept connection dies before any answer is sent again once, on a new connection,
    // however many other kept connections (dying the same way) there are.
    void getIsSentAtMostTwice()
    {
        // A /warm request stays unanswered until six are waiting, which forces six connections.
        ScriptedServer server;
        QSet<int> answered; // connections that answered a request: they die on the next
        server.answer = [&answered](const ScriptedServer::Asked& asked) {
            if (asked.target == "/warm")
                return ScriptedServer::Answer {}; // answered below, once six connections wait
            // A connection that already answered resets on its next request without writing a
            // byte.
            if (answered.contains(asked.connection))
                return ScriptedServer::Answer { QByteArray(), false, true };
            answered.insert(asked.connection);
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "ok") };
        };
        QObject context;
        int warm = 0;
        // Six requests at once: each needs its own connection because none is answered yet.
        for (int i = 0; i < 6; ++i)
            Network::backend()->start(get(server.baseUrl() + QStringLiteral("warm")), &context,
                [&warm](const NetworkBackend::Response& response) { warm += response.body == "ok"; });
        QTRY_COMPARE(server.asked.size(), 6);
        // Answers each warm request on its own socket and marks its connection, so every kept
        // connection now dies on its next request.
        for (const ScriptedServer::Asked& asked : std::as_const(server.asked)) {
            answered.insert(asked.connection);
            server.open.value(asked.connection - 1)->write(withBody("HTTP/1.1 200 OK\r\n", "ok"));
        }
        QTRY_COMPARE(warm, 6);
        // Six connections, each now kept and each dying on the next request.
        QCOMPARE(server.connections, 6);

        // The probe goes out on a kept connection, dies there, and is sent once more on a new
        // connection, which answers.
        const NetworkBackend::Response response = exchange(get(server.baseUrl() + QStringLiteral("probe")));
        QCOMPARE(response.body, QByteArray("ok"));
        const auto sends = std::count_if(server.asked.begin(), server.asked.end(),
            [](const ScriptedServer::Asked& asked) { return asked.target == "/probe"; });
        // Two sends: the retry is not repeated on the other kept connections.
        QCOMPARE(sends, 2);
    }

    // A line break a server sends after a whole answer is no answer to the next request on that
    // connection: the next GET succeeds.
    void strayBytesAfterAnAnswer()
    {
        ScriptedServer server;
        // Set once the stray line break has been written out.
        bool strayOut = false;
        server.answer = [&](const ScriptedServer::Asked& asked) {
            // 200 ms after /first is answered the server writes a lone CRLF on the same
            // connection.
            if (asked.target == "/first") {
                QTcpSocket* socket = server.open.value(asked.connection - 1);
                QTimer::singleShot(200, socket, [socket, &strayOut] {
                    socket->write("\r\n");
                    strayOut = socket->flush();
                });
            }
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "abc") };
        };
        QCOMPARE(exchange(get(server.baseUrl() + QStringLiteral("first"))).body, QByteArray("abc"));
        // The stray bytes are out before the next request, so they already sit on the kept
        // connection.
        QTRY_VERIFY(strayOut);
        const NetworkBackend::Response next = exchange(get(server.baseUrl() + QStringLiteral("next")));
        QVERIFY2(next.complete, qPrintable(next.errorString));
        QCOMPARE(next.body, QByteArray("abc"));
    }

    // A request with a body whose connection dies after the server read it reaches the server once,
    // also when a kept connection to the server was there: the caller gets the failure.
    void postIsSentOnce()
    {
        // A POST is closed with nothing written after the server read it; GETs are answered.
        ScriptedServer server;
        server.answer = [](const ScriptedServer::Asked& asked) {
            if (asked.method == "POST")
                return ScriptedServer::Answer { QByteArray(), true };
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "warm") };
        };
        // The warm GET leaves a kept connection for the POST to use.
        QCOMPARE(exchange(get(server.baseUrl() + QStringLiteral("warm"))).body, QByteArray("warm"));
        NetworkBackend::Request post = get(server.baseUrl() + QStringLiteral("register"));
        post.method = "POST";
        post.body = "phone=13800000000";
        const NetworkBackend::Response response = exchange(post);
        QVERIFY(!response.complete);
        // The POST reached the server once: it was not sent again after the connection died.
        QCOMPARE(server.count("POST"), 1);
    }

    // Proxies named in the environment: plain http goes to the proxy as an absolute-form request
    // with the proxy address's credentials, https through CONNECT, and no_proxy goes direct.
    void proxiesFromTheEnvironment()
    {
        // The proxy refuses CONNECT with 403 and closes; a plain request gets "via proxy".
        ScriptedServer proxy;
        proxy.answer = [](const ScriptedServer::Asked& asked) {
            if (asked.method == "CONNECT")
                return ScriptedServer::Answer { withBody("HTTP/1.1 403 Forbidden\r\n", ""), true };
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "via proxy") };
        };
        ScriptedServer direct;
        direct.answer = [](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "direct") };
        };
        // Puts credentials into the proxy address, so the backend must turn them into
        // Proxy-Authorization.
        const QByteArray address = proxy.baseUrl().toUtf8().replace("http://", "http://rider:pass@");
        qputenv("http_proxy", address);
        qputenv("https_proxy", address);
        qputenv("no_proxy", "127.0.0.1");
        // Unsets the variables even when a check returns from the test early.
        const auto unset = qScopeGuard([] {
            for (const char* name : { "http_proxy", "https_proxy", "no_proxy" })
                qunsetenv(name);
        });

        // velto.test need not resolve: the request goes to the proxy.
        QCOMPARE(exchange(get(QStringLiteral("http://velto.test:8080/bus/summary?x=1"))).body, QByteArray("via proxy"));
        QCOMPARE(proxy.asked.size(), 1);
        QCOMPARE(proxy.asked.at(0).method, QByteArray("GET"));
        // The proxy gets the absolute-form target with scheme, host, port and query.
        QCOMPARE(proxy.asked.at(0).target, QByteArray("http://velto.test:8080/bus/summary?x=1"));
        QVERIFY(proxy.asked.at(0).head.contains("\r\nProxy-Authorization: Basic cmlkZXI6cGFzcw==\r\n"));

        // https goes through CONNECT to the host with its default port; the 403 fails the
        // exchange.
        QVERIFY(!exchange(get(QStringLiteral("https://velto.test/pay"))).complete);
        QCOMPARE(proxy.asked.size(), 2);
        QCOMPARE(proxy.asked.at(1).method, QByteArray("CONNECT"));
        QCOMPARE(proxy.asked.at(1).target, QByteArray("velto.test:443"));

        QCOMPARE(exchange(get(direct.baseUrl() + QStringLiteral("bus/summary"))).body, QByteArray("direct"));
        // The direct request did not touch the proxy.
        QCOMPARE(proxy.asked.size(), 2);
    }

    // With only http_proxy set, https goes through that proxy too (CONNECT), as Qt's stack finds it.
    void httpProxyServesHttpsToo()
    {
        // Every request, CONNECT included, is refused and the connection closed.
        ScriptedServer proxy;
        proxy.answer = [](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody("HTTP/1.1 403 Forbidden\r\n", ""), true };
        };
        qputenv("http_proxy", proxy.baseUrl().toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("http_proxy"); });
        QVERIFY(!exchange(get(QStringLiteral("https://only-http-proxy.test/pay"))).complete);
        QCOMPARE(proxy.asked.size(), 1);
        QCOMPARE(proxy.asked.at(0).method, QByteArray("CONNECT"));
        QCOMPARE(proxy.asked.at(0).target, QByteArray("only-http-proxy.test:443"));
    }

    // A proxy's answer to CONNECT is a reply head like any other, bounded by the same size.
    void connectAnswerHeadIsBounded()
    {
        // 1500 lines of about 93 bytes: a head of about 140 KB.
        QByteArray lines;
        for (int i = 0; i < 1500; ++i)
            lines += "X-Pad-" + QByteArray::number(i) + ": " + QByteArray(80, 'a') + "\r\n";
        ScriptedServer proxy;
        proxy.answer = [&lines](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer {
                "HTTP/1.1 407 Proxy Authentication Required\r\n" + lines + "Content-Length: 0\r\n\r\n", true
            };
        };
        qputenv("https_proxy", proxy.baseUrl().toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("https_proxy"); });
        // The over-long CONNECT answer must set limitPassed.
        const NetworkBackend::Response response = exchange(get(QStringLiteral("https://connect-head.test/pay")));
        QVERIFY(response.limitPassed);
        // The CONNECT is not sent again.
        QCOMPARE(proxy.count("CONNECT"), 1);
    }

    // https is verified against the system's authorities (or those of SSL_CERT_FILE), for the name
    // asked; a kept TLS connection is used again, and a redirect from https to http is refused.
    void tls()
    {
        TestAuthority authority;
        const QSslConfiguration good = authority.server(QStringLiteral("IP:127.0.0.1"));
        const QSslConfiguration misnamed = authority.server(QStringLiteral("DNS:other.test"));
        QVERIFY(!good.isNull() && !misnamed.isNull());
        ScriptedServer plain;
        plain.answer = [](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "plain") };
        };
        ScriptedServer server(good);
        server.answer = [&plain](const ScriptedServer::Asked& asked) {
            if (asked.target == "/down")
                return ScriptedServer::Answer { withBody(
                    "HTTP/1.1 302 Found\r\nLocation: " + plain.baseUrl().toUtf8() + "\r\n", "") };
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "secure") };
        };
        // wrongName gets a copy of the same answer function.
        ScriptedServer wrongName(misnamed);
        wrongName.answer = server.answer;

        // Not trusted: the test's authority is none of the system's.
        const NetworkBackend::Response untrusted = exchange(get(server.baseUrl() + QStringLiteral("a")));
        QVERIFY(!untrusted.complete);
        QVERIFY(server.asked.isEmpty());

        // Takes effect for exchanges started after this line, unlike SSLKEYLOGFILE, which is set
        // in initTestCase.
        qputenv("SSL_CERT_FILE", authority.file().toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("SSL_CERT_FILE"); });
        // Trusted authority, wrong name: still refused.
        const NetworkBackend::Response misnamedAnswer = exchange(get(wrongName.baseUrl() + QStringLiteral("a")));
        QVERIFY(!misnamedAnswer.complete);
        QVERIFY(wrongName.asked.isEmpty());

        QCOMPARE(exchange(get(server.baseUrl() + QStringLiteral("a"))).body, QByteArray("secure"));
        QCOMPARE(exchange(get(server.baseUrl() + QStringLiteral("b"))).body, QByteArray("secure"));
        QCOMPARE(server.asked.size(), 2);
        // Both requests went over one TLS connection.
        QCOMPARE(server.connections, 1);

        // /down redirects from https to plain http; the error text is checked exactly and the
        // plain server is never asked.
        const NetworkBackend::Response down = exchange(get(server.baseUrl() + QStringLiteral("down")));
        QVERIFY(!down.complete);
        QCOMPARE(down.errorString, QStringLiteral("Insecure redirect"));
        QVERIFY(plain.asked.isEmpty());
    }

    // The TLS secrets libcurl writes where SSLKEYLOGFILE says (a debugging aid) go to a file of the
    // user's alone.
    void tlsKeyLogIsOwnerOnly()
    {
        // The key log file is the one named in initTestCase.
        TestAuthority authority;
        ScriptedServer server(authority.server(QStringLiteral("IP:127.0.0.1")));
        server.answer = [](const ScriptedServer::Asked&) {
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "secure") };
        };
        qputenv("SSL_CERT_FILE", authority.file().toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("SSL_CERT_FILE"); });
        QCOMPARE(exchange(get(server.baseUrl() + QStringLiteral("a"))).body, QByteArray("secure"));
        const QFileInfo keys(keyLogDir.filePath(QStringLiteral("keys")));
        // Nonzero size shows secrets were written for this exchange.
        QVERIFY(keys.size() > 0);
        // Masks out read and write for the owner; any bit left, for the group, others or
        // execution, fails.
        QCOMPARE(keys.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
            QFile::Permissions());
    }

    // Answers with a length or in chunks leave the connection for the next request; one the server
    // closed meanwhile is replaced.
    void keptAliveConnectionsAreReused()
    {
        // Answers /chunked in chunks and every other target with a length.
        ScriptedServer server;
        server.answer = [](const ScriptedServer::Asked& asked) {
            if (asked.target == "/chunked")
                return ScriptedServer::Answer {
                    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"
                };
            return ScriptedServer::Answer { withBody("HTTP/1.1 200 OK\r\n", "ok") };
        };
        // Three requests, both framings, all on connection 1.
        for (const char* path : { "length", "chunked", "length" })
            QCOMPARE(exchange(get(server.baseUrl() + QLatin1String(path))).body, QByteArray("ok"));
        QCOMPARE(server.connections, 1);

        // The kept connection is the only open socket.
        QTRY_COMPARE(server.open.size(), 1);
        // The server closes the idle kept connection; once it is gone from open the next request
        // needs a new one.
        server.open.first()->disconnectFromHost();
        QTRY_VERIFY(server.open.isEmpty());
        QCOMPARE(exchange(get(server.baseUrl() + QStringLiteral("length"))).body, QByteArray("ok"));
        // The closed connection was replaced by a second one.
        QCOMPARE(server.connections, 2);
    }

    // At most six connections are open to one server; the requests beyond wait for one of them.
    void sixConnectionsToAServer()
    {
        ScriptedServer server;
        // Nothing is written, so every request waits for the loop below.
        server.answer = [](const ScriptedServer::Asked&) { return ScriptedServer::Answer {}; };
        QObject context;
        int answered = 0;
        // Eight requests; only six reach the server while none is answered.
        for (int i = 0; i < 8; ++i)
            Network::backend()->start(get(server.baseUrl() + QStringLiteral("slow")), &context,
                [&answered](const NetworkBackend::Response& response) { answered += response.body == "ok"; });
        QTRY_COMPARE(server.asked.size(), 6);
        QCOMPARE(server.connections, 6);
        // Answered one by one: each answer frees a connection for a waiting request.
        for (int round = 0; round < 8; ++round) {
            QTRY_VERIFY(server.asked.size() > round);
            // Index by connection - 1 works because no connection has closed.
            QTcpSocket* socket = server.open.value(server.asked.at(round).connection - 1);
            QVERIFY(socket);
            socket->write(withBody("HTTP/1.1 200 OK\r\n", "ok"));
        }
        QTRY_COMPARE(answered, 8);
        // The waiting requests used the freed connections: still six in all.
        QCOMPARE(server.connections, 6);
    }

    // A connection idle past the transfer time-out fails the exchange.
    void idleConnectionTimesOut()
    {
        ScriptedServer server;
        // Only a status line is sent, then nothing, so the exchange stalls.
        server.answer = [](const ScriptedServer::Asked&) { return ScriptedServer::Answer { "HTTP/1.1 200 OK\r\n" }; };
        NetworkBackend::Request request = get(server.baseUrl() + QStringLiteral("slow"));
        // 300 ms without data ends the exchange.
        request.transferTimeoutMs = 300;
        const NetworkBackend::Response response = exchange(request);
        QVERIFY(!response.complete);
        QVERIFY(!response.limitPassed);
        // The backend closes the stalled connection.
        QTRY_VERIFY(server.open.isEmpty());
    }

    // A blocking exchange answers on the caller's thread with the same framing.
    void blockingExchange()
    {
        ScriptedServer server;
        server.answer = [](const ScriptedServer::Asked&) {
            // A gzip body checks that decoding also applies to the blocking call.
            return ScriptedServer::Answer { withBody(
                "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n", compressed("blocking", 31)) };
        };
        // The server answers on this thread's loop, so the exchange runs while a helper thread waits.
        NetworkBackend::Response done;
        std::atomic<bool> finished { false };
        // done is written on the helper thread and read only after join.
        std::thread caller([&] {
            done = Network::backend()->exchangeBlocking(get(server.baseUrl() + QStringLiteral("pay")));
            finished = true;
        });
        // QTRY spins this thread's event loop, which is where the server answers.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        caller.join();
        QCOMPARE(done.httpStatus, 200);
        QCOMPARE(done.body, QByteArray("blocking"));
    }

private:
    // Created in initTestCase and kept until the test object is destroyed.
    std::unique_ptr<TestHome> home;
    // Created with the test object, before initTestCase names it in SSLKEYLOGFILE.
    QTemporaryDir keyLogDir;
};

// Supplies the event loop that qWaitFor and the QTRY checks spin.
QTEST_MAIN(TestNetworkBackend)
#include "tst_networkbackend.moc"
