#include "FloodServer.h"
#include "LoopbackHttpServer.h"
#include "PngBytes.h"
#include "ResponseCodes.h"
#include "TestHome.h"

#include "controls/NetUIImageView.h"
#include "net/GetUrlHelper.h"
#include "net/ImageLoader.h"
#include "net/Provider.h"
#include "platform/network/Network.h"
#include "platform/network/NetworkBackend.h"

#include <QBuffer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <optional>

namespace {

// A server on 127.0.0.1 that misbehaves in one way for every connection, and counts the bytes it
// managed to send before the client hung up.
class HostileServer : public QObject {
public:
    enum Mode { EndlessBody, DeclaredHuge, Trickle, Silent };

    explicit HostileServer(Mode mode)
        : mode(mode)
    {
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                serve(socket);
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()); }

    int connections = 0;
    int hungUp = 0;
    qint64 bytesSent = 0;

private:
    void serve(QTcpSocket* socket)
    {
        ++connections;
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++hungUp;
            socket->deleteLater();
        });
        // Answer once the request's head is in; a silent server reads and says nothing.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            socket->readAll();
            if (mode == Silent || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            if (mode == DeclaredHuge)
                head += "Content-Length: 4000000000\r\n";
            head += "Connection: close\r\n\r\n";
            socket->write(head);
            auto* pump = new QTimer(socket);
            const bool trickle = mode == Trickle;
            pump->start(trickle ? 50 : 2);
            connect(pump, &QTimer::timeout, socket, [this, socket, trickle] {
                // Never idle long enough for a transfer time-out, never finished.
                if (socket->bytesToWrite() > 256 * 1024)
                    return;
                const QByteArray piece = trickle ? QByteArray("[") : QByteArray(32 * 1024, '[');
                bytesSent += socket->write(piece);
            });
        });
    }

    Mode mode;
    QTcpServer server;
};

QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small picture written as a local file in dir: what a reader of other schemes would find.
QString localPicture(const QTemporaryDir& dir)
{
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    QFile file(picture);
    if (!file.open(QIODevice::WriteOnly) || file.write(pngOf(QSize(4, 4))) <= 0)
        return QString();
    return picture;
}

constexpr qint64 kSmallCap = 256 * 1024;
constexpr int kLongDeadlineMs = 60000;
constexpr int kShortDeadlineMs = 400;

} // namespace

Q_DECLARE_METATYPE(HostileServer::Mode)
Q_DECLARE_METATYPE(FloodServer::Kind)

// Every kind of request of the application (HTTP client, business call helper, web image) ends
// through its failure path when the server sends too much or takes too long.
class TestHostileServers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { home = std::make_unique<TestHome>(); }

    // A request that sets no bounds of its own still has the application's: its idle time-out
    // once read a member not yet initialised, and the carousel's pictures were cancelled at once.
    void requestDefaultsAreBounded()
    {
        const NetworkBackend::Request request;
        QCOMPARE(request.transferTimeoutMs, NetworkBackend::deadlineMs);
        QCOMPARE(request.deadlineMs, NetworkBackend::deadlineMs);
        QCOMPARE(request.maxBytes, NetworkBackend::dataAnswerMaxBytes);
    }

    void boundsEndTheExchange_data()
    {
        QTest::addColumn<HostileServer::Mode>("mode");
        QTest::addColumn<int>("deadlineMs");
        // Cap rows keep a long deadline, so only the cap can end them in time.
        QTest::newRow("body that never ends") << HostileServer::EndlessBody << kLongDeadlineMs;
        QTest::newRow("declared length over the cap") << HostileServer::DeclaredHuge << kLongDeadlineMs;
        QTest::newRow("trickle that is never idle") << HostileServer::Trickle << kShortDeadlineMs;
        QTest::newRow("server that never answers") << HostileServer::Silent << kShortDeadlineMs;
    }

    void boundsEndTheExchange()
    {
        QFETCH(HostileServer::Mode, mode);
        QFETCH(int, deadlineMs);

        // HTTP client: code 1.
        {
            HostileServer server(mode);
            ResponseCodes recorder;
            Provider provider;
            provider.setProviderDelegate(&recorder);
            provider.setLimits(kSmallCap, deadlineMs);
            auto task = std::make_shared<NetRequestObj>();
            task->url = server.baseUrl() + QStringLiteral("bus/realbus");
            provider.getDataFromNet(task, false);
            QTRY_COMPARE_WITH_TIMEOUT(recorder.codes, QList<qint64> { 1 }, 10000);
            QCOMPARE(provider.openTaskCount(), 0);
            QTRY_COMPARE(server.hungUp, 1);
            checkSent(server);
        }
        // Business call helper: the block is never called and the connection is closed.
        {
            HostileServer server(mode);
            home->writeConfig("[servers]\nbusinessBase=" + server.baseUrl().toUtf8() + "\n");
            int calls = 0;
            GetUrlHelper helper;
            helper.setLimits(kSmallCap, deadlineMs);
            helper.giveMeDict(QVariantMap(), QStringLiteral("getBusinessSummaryLinkUrl"),
                [&calls](const QVariant&) { ++calls; });
            QTRY_COMPARE(server.connections, 1);
            QTRY_COMPARE_WITH_TIMEOUT(server.hungUp, 1, 10000);
            QTest::qWait(50);
            QCOMPARE(calls, 0);
            checkSent(server);
        }
        // Web image: the view stays empty and the connection is closed.
        {
            HostileServer server(mode);
            NetUIImageView view(QRect(0, 0, 100, 50));
            view.setLimits(kSmallCap, deadlineMs);
            view.setImageUrl(server.baseUrl() + QStringLiteral("ad/1.png"));
            QTRY_COMPARE(server.connections, 1);
            QTRY_COMPARE_WITH_TIMEOUT(server.hungUp, 1, 10000);
            QVERIFY(view.image().isNull());
            checkSent(server);
        }
    }

    // The shared image loader has the image kind's own cap: a body that never ends, or declares a
    // length over the cap, fails the fetch (a null image) instead of filling the memory.
    void imageLoaderHasTheImageCap_data()
    {
        QTest::addColumn<HostileServer::Mode>("mode");
        QTest::newRow("body that never ends") << HostileServer::EndlessBody;
        QTest::newRow("declared length over the cap") << HostileServer::DeclaredHuge;
    }
    void imageLoaderHasTheImageCap()
    {
        QFETCH(HostileServer::Mode, mode);
        HostileServer server(mode);
        QObject context;
        int calls = 0;
        bool nullImage = false;
        ImageLoader::shared().loadImage(
            server.baseUrl() + QStringLiteral("ad/%1.png").arg(int(mode)), QSize(), &context, [&](const QImage& image) {
                ++calls;
                nullImage = image.isNull();
            });
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 20000);
        QVERIFY(nullImage);
        QTRY_COMPARE(server.hungUp, 1);
        QVERIFY(server.bytesSent < NetworkBackend::imageMaxBytes + 16 * 1024 * 1024);
    }

    // A small answer that is a very large picture is decoded no larger than it is drawn: at the
    // web image view's size, at the size asked of the loader, and within the pixel bound when no
    // size is known.
    void largePicturesDecodedAtTheirDrawnSize()
    {
        LoopbackHttpServer server;
        server.setReply({ 200, pngOf(QSize(2400, 2400)), "image/png" });
        NetUIImageView view(QRect(0, 0, 100, 50));
        view.setImageUrl(server.baseUrl() + QStringLiteral("ad/large.png"));
        QTRY_VERIFY(!view.image().isNull());
        QCOMPARE(view.image().size(), QSize(100, 100));

        QObject context;
        QList<QSize> sizes;
        for (const QSize& drawn : { QSize(640, 240), QSize() }) {
            ImageLoader::shared().loadImage(server.baseUrl() + QStringLiteral("ad/large.png"), drawn, &context,
                [&sizes](const QImage& image) { sizes.append(image.size()); });
        }
        QTRY_COMPARE(sizes.size(), 2);
        QVERIFY(sizes.contains(QSize(640, 640)));
        QVERIFY(sizes.contains(QSize(2048, 2048)));
    }

    // However many pictures arrive together (a bulletin list, the carousel), only a few are decoded
    // at once: each decoding holds its own working memory, so the peak grows with how many run.
    void picturesDecodeFewAtATime()
    {
        LoopbackHttpServer server;
        server.setReply({ 200, pngOf(QSize(4000, 4000)), "image/png" });
        ImageLoader::resetDecodingPeak();
        QObject context;
        int pictures = 0;
        constexpr int count = 8;
        for (int i = 0; i < count; ++i) {
            ImageLoader::shared().loadImage(server.baseUrl() + QStringLiteral("notice/%1.png").arg(i), QSize(160, 100),
                &context, [&pictures](const QImage& image) { pictures += image.isNull() ? 0 : 1; });
        }
        QTRY_COMPARE_WITH_TIMEOUT(pictures, count, 60000);
        QVERIFY(ImageLoader::decodingPeak() >= 1);
        QVERIFY2(ImageLoader::decodingPeak() <= ImageLoader::decodesAtOnce,
            qPrintable(QString::number(ImageLoader::decodingPeak())));
    }

    // However many pictures a screen asks for (a carousel of hundreds of pages), only a few are
    // fetched and not yet decoded at any time: the others wait, unfetched, so that few bodies are
    // held.
    void picturesFetchedFewAtATime()
    {
        LoopbackHttpServer server;
        const QByteArray picture = pngOf(QSize(64, 64));
        int requests = 0;
        int done = 0;
        int mostHeld = 0;
        server.setReplier([&](const LoopbackHttpServer::Request&) {
            ++requests;
            mostHeld = std::max(mostHeld, requests - done);
            return LoopbackHttpServer::Reply { 200, picture, "image/png" };
        });
        QObject context;
        int shown = 0;
        constexpr int count = 24;
        for (int i = 0; i < count; ++i) {
            ImageLoader::shared().loadImage(server.baseUrl() + QStringLiteral("carousel/%1.png").arg(i),
                QSize(320, 150), &context, [&](const QImage& image) {
                    ++done;
                    shown += image.isNull() ? 0 : 1;
                });
        }
        QTRY_COMPARE_WITH_TIMEOUT(done, count, 60000);
        QCOMPARE(shown, count);
        QCOMPARE(requests, count);
        QVERIFY2(mostHeld >= 1 && mostHeld <= ImageLoader::fetchesAtOnce, qPrintable(QString::number(mostHeld)));
    }

    // A wait taken back is never fetched: pictures asked for later but still wanted go ahead of it,
    // and a fetch under way for it ends and gives its turn. A picture that another still waits for
    // is fetched for that one.
    void cancelledWaitsAreNeverFetched()
    {
        LoopbackHttpServer server;
        const QByteArray picture = pngOf(QSize(8, 8));
        // Pictures under "held/" come after a minute, the others at once.
        server.setReplier([&picture](const LoopbackHttpServer::Request& request) {
            LoopbackHttpServer::Reply reply { 200, picture, "image/png" };
            reply.delayMs = request.target.startsWith("/held/") ? 60000 : 0;
            return reply;
        });
        ImageLoader& loader = ImageLoader::shared();
        loader.clear();
        QObject passed;
        QObject other;
        QObject current;
        QStringList answered;
        const auto ask = [&](const QString& name, QObject* context) {
            loader.loadImage(server.baseUrl() + name, QSize(8, 8), context,
                [&answered, name](const QImage& image) { answered.append(image.isNull() ? QString() : name); });
        };
        // Every fetch there is at once is held by the server; behind them wait two pictures of the
        // passed page, one also wanted elsewhere, and then the current page's.
        for (int i = 0; i < ImageLoader::fetchesAtOnce; ++i)
            ask(QStringLiteral("held/%1.png").arg(i), &passed);
        ask(QStringLiteral("queued/passed.png"), &passed);
        ask(QStringLiteral("queued/shared.png"), &passed);
        ask(QStringLiteral("queued/shared.png"), &other);
        ask(QStringLiteral("current.png"), &current);
        QTRY_COMPARE(server.requests.size(), ImageLoader::fetchesAtOnce);

        loader.cancel(&passed);
        QTRY_COMPARE(answered.size(), 2);
        answered.sort();
        QCOMPARE(answered, (QStringList { QStringLiteral("current.png"), QStringLiteral("queued/shared.png") }));
        QStringList targets;
        for (const LoopbackHttpServer::Request& request : std::as_const(server.requests))
            targets.append(QString::fromLatin1(request.target));
        QVERIFY2(!targets.contains(QStringLiteral("/queued/passed.png")), qPrintable(targets.join(u' ')));
        QCOMPARE(loader.fetchCount(), ImageLoader::fetchesAtOnce + 2);
    }

    // When the application ends, it does not wait for the pictures being decoded: they stop at their
    // next row and come back null.
    void decodingStopsWhenTheApplicationEnds()
    {
        const QByteArray large = PngBytes::black(QSize(8192, 8192));
        ImageLoader::resetDecodingPeak();
        QObject context;
        QList<bool> nullImages;
        ImageLoader::decode(large, QSize(100, 100), &context,
            [&nullImages](const QImage& image) { nullImages.append(image.isNull()); });
        QTRY_VERIFY(ImageLoader::decodingPeak() >= 1);
        ImageLoader::stopDecoding();
        QTRY_COMPARE(nullImages, QList<bool> { true });
        // Pictures handed over later decode as before.
        ImageLoader::decode(pngOf(QSize(8, 8)), QSize(), &context,
            [&nullImages](const QImage& image) { nullImages.append(image.isNull()); });
        QTRY_COMPARE(nullImages, (QList<bool> { true, false }));
    }

    // A picture address from a server is fetched only over http or https; any other is a failed
    // picture and nothing is read, even where a readable picture lies behind it.
    void otherSchemesAreNeverRead_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << QStringLiteral("file://%1");
        QTest::newRow("file, upper case") << QStringLiteral("FILE://%1");
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,")
                + QString::fromLatin1(pngOf(QSize(4, 4)).toBase64());
        QTest::newRow("resource") << QStringLiteral("qrc:/images/img_default.png");
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)");
        QTest::newRow("http without a host") << QStringLiteral("http://%1");
        QTest::newRow("no scheme") << QStringLiteral("%1");
    }
    void otherSchemesAreNeverRead()
    {
        QFETCH(QString, address);
        QTemporaryDir dir;
        const QString picture = localPicture(dir);
        QVERIFY(!picture.isEmpty());
        if (address.contains(QStringLiteral("%1")))
            address = address.arg(picture);
        LoopbackHttpServer server;
        server.setReply({ 200, pngOf(QSize(4, 4)), "image/png" });

        QObject context;
        QList<bool> nullImages;
        ImageLoader::shared().loadImage(address, QSize(), &context,
            [&nullImages](const QImage& image) { nullImages.append(image.isNull()); });
        NetUIImageView view(QRect(0, 0, 10, 10));
        view.setImageUrl(address);
        // A view of a loopback server's picture shows it; by then a local read would have ended too.
        NetUIImageView control(QRect(0, 0, 10, 10));
        control.setImageUrl(server.baseUrl() + QStringLiteral("ad/control.png"));
        QTRY_VERIFY(!control.image().isNull());
        QTRY_COMPARE(nullImages, QList<bool> { true });
        QVERIFY(view.image().isNull());
        QVERIFY(ImageLoader::shared().cachedImage(address, QSize()).isNull());
    }

    // A picture address that answers with a redirect to a local file is a failed picture too.
    void redirectToAFileIsNotFollowed()
    {
        QTemporaryDir dir;
        const QString picture = localPicture(dir);
        QVERIFY(!picture.isEmpty());
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, &server, [&server, picture] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, picture] {
                socket->readAll();
                socket->write("HTTP/1.1 302 Found\r\nLocation: file://" + picture.toUtf8()
                    + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        });
        const QString address = QStringLiteral("http://127.0.0.1:%1/ad/moved.png").arg(server.serverPort());
        QObject context;
        QList<bool> nullImages;
        ImageLoader::shared().loadImage(address, QSize(), &context,
            [&nullImages](const QImage& image) { nullImages.append(image.isNull()); });
        QTRY_COMPARE(nullImages, QList<bool> { true });
    }

    // An answer of unknown length ("Connection: close") sent as fast as the server can: an exchange
    // ended by its cap, or by its owner going away, closes its connection at once, so the network
    // thread stops reading it, and the next exchange completes.
    void floodedExchangeClosesItsConnection_data()
    {
        QTest::addColumn<bool>("ownerGoes");
        QTest::newRow("size cap passed") << false;
        QTest::newRow("owner gone") << true;
    }
    void floodedExchangeClosesItsConnection()
    {
        QFETCH(bool, ownerGoes);
        FloodServer flood;
        LoopbackHttpServer other;
        other.setReply({ 200, "{\"status\":200}" });
        ResponseCodes recorder;
        auto provider = std::make_unique<Provider>();
        provider->setProviderDelegate(&recorder);
        provider->setLimits(ownerGoes ? qint64(1) << 30 : kSmallCap, kLongDeadlineMs);
        auto flooded = std::make_shared<NetRequestObj>();
        flooded->url = flood.baseUrl() + QStringLiteral("bus/summary");
        provider->getDataFromNet(flooded, false);
        if (ownerGoes) {
            QTRY_VERIFY(flood.bytesSent > 8 * 1024 * 1024);
            provider.reset();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(recorder.codes, QList<qint64> { 1 }, 10000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(flood.closedByClient), 1, 5000);

        Provider next;
        next.setProviderDelegate(&recorder);
        auto task = std::make_shared<NetRequestObj>();
        task->url = other.baseUrl() + QStringLiteral("bus/summary");
        next.getDataFromNet(task, false);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.codes.isEmpty() && recorder.codes.last() == 0, 5000);
        QCOMPARE(int(flood.connections), 1);
    }

    // A reply header that never ends (one endless line, or endless short lines), a compressed body
    // that expands past the cap, and chunk framing without end, sent as fast as the server can: the
    // exchange ends by its header limit or its cap long before its deadline, closes its connection,
    // and an exchange with a healthy server started meanwhile completes. A header sent slowly ends
    // at the deadline.
    void headerAndCompressedBombsEndTheExchange_data()
    {
        QTest::addColumn<FloodServer::Kind>("kind");
        QTest::addColumn<int>("deadlineMs");
        QTest::newRow("endless header line") << FloodServer::HeaderLine << kLongDeadlineMs;
        QTest::newRow("endless header lines") << FloodServer::HeaderLines << kLongDeadlineMs;
        QTest::newRow("endless interim answers") << FloodServer::InterimAnswers << kLongDeadlineMs;
        QTest::newRow("gzip bomb") << FloodServer::GzipBomb << kLongDeadlineMs;
        QTest::newRow("deflate bomb") << FloodServer::DeflateBomb << kLongDeadlineMs;
        // Chunk framing counts as received: one-byte chunks with long extensions end at the cap.
        QTest::newRow("chunk extensions") << FloodServer::ChunkExtensions << kLongDeadlineMs;
        QTest::newRow("slow header lines past the deadline") << FloodServer::SlowHeaderLines << kShortDeadlineMs;
    }
    void headerAndCompressedBombsEndTheExchange()
    {
        QFETCH(FloodServer::Kind, kind);
        QFETCH(int, deadlineMs);
        FloodServer flood(kind);
        LoopbackHttpServer healthy;
        healthy.setReply({ 200, "{\"status\":200}" });
        NetworkBackend* network = Network::backend();
        QVERIFY(network);

        NetworkBackend::Request request;
        request.url = QUrl(flood.baseUrl() + QStringLiteral("bus/summary"));
        request.deadlineMs = deadlineMs;
        QObject context;
        std::optional<NetworkBackend::Response> hostile;
        network->start(request, &context, [&hostile](const NetworkBackend::Response& response) { hostile = response; });
        QTRY_VERIFY(flood.bytesSent > 0);

        NetworkBackend::Request other;
        other.url = QUrl(healthy.baseUrl() + QStringLiteral("bus/summary"));
        std::optional<NetworkBackend::Response> answered;
        network->start(other, &context, [&answered](const NetworkBackend::Response& response) { answered = response; });
        QTRY_VERIFY_WITH_TIMEOUT(answered.has_value(), 5000);
        QCOMPARE(answered->httpStatus, 200);
        QCOMPARE(answered->body, QByteArray("{\"status\":200}"));

        QTRY_VERIFY_WITH_TIMEOUT(hostile.has_value(), 10000);
        QVERIFY(hostile->limitPassed);
        QVERIFY(hostile->body.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(int(flood.closedByClient), 1, 5000);
        // The bound, plus what the socket buffers of both ends hold: never the unbounded stream.
        QVERIFY2(flood.bytesSent < 64 * 1024 * 1024, qPrintable(QString::number(flood.bytesSent)));
    }

    // The blocking exchange (the payment component's) has the same bounds.
    void blockingExchangeIsBounded_data()
    {
        QTest::addColumn<FloodServer::Kind>("kind");
        QTest::newRow("endless header line") << FloodServer::HeaderLine;
        QTest::newRow("gzip bomb") << FloodServer::GzipBomb;
    }
    void blockingExchangeIsBounded()
    {
        QFETCH(FloodServer::Kind, kind);
        FloodServer flood(kind);
        NetworkBackend* network = Network::backend();
        QVERIFY(network);
        NetworkBackend::Request request;
        request.url = QUrl(flood.baseUrl() + QStringLiteral("pay"));
        QElapsedTimer clock;
        clock.start();
        const NetworkBackend::Response response = network->exchangeBlocking(request);
        QVERIFY(response.limitPassed);
        QVERIFY2(clock.elapsed() < kLongDeadlineMs / 3, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(int(flood.closedByClient), 1, 5000);
    }

private:
    // The client hung up near the cap: what was sent before is the cap plus what the socket
    // buffers of both ends hold, never the unbounded stream.
    static void checkSent(const HostileServer& server)
    {
        QVERIFY2(server.bytesSent < 16 * 1024 * 1024, qPrintable(QString::number(server.bytesSent)));
    }

    std::unique_ptr<TestHome> home;
};

QTEST_MAIN(TestHostileServers)
#include "tst_hostileservers.moc"
