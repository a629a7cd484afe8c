#include "LoopbackHttpServer.h"
#include "ResponseCodes.h"
#include "TestHome.h"

#include "net/Provider.h"
#include "platform/kit/Reachability.h"

#include <QtTest>

// A machine without a route (the platform says "disconnected") still reaches servers on this machine
// or its link: the shared check answers for them as reachable, and asks the platform for the rest.
class TestReachability : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { home = std::make_unique<TestHome>(); }
    void cleanup() { Reachability::setShared(nullptr); }

    void localHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("local");
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << true;
        QTest::newRow("anywhere in 127/8") << "127.45.6.7" << true;
        QTest::newRow("localhost, any case, final dot") << "LocalHost." << true;
        QTest::newRow("name under .localhost") << "api.localhost" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("IPv6 loopback in brackets") << "[0:0:0:0:0:0:0:1]" << true;
        QTest::newRow("IPv4 link-local") << "169.254.10.20" << true;
        QTest::newRow("IPv6 link-local with zone") << "fe80::1%eth0" << true;
        QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1" << true;
        QTest::newRow("private network") << "192.168.1.1" << false;
        QTest::newRow("next to loopback") << "128.0.0.1" << false;
        QTest::newRow("next to link-local") << "169.255.0.1" << false;
        QTest::newRow("IPv6 global") << "2001:db8::1" << false;
        QTest::newRow("name ending in localhost") << "notlocalhost" << false;
        QTest::newRow("a server's name") << "bus.example.org" << false;
        QTest::newRow("empty") << "" << false;
    }
    void localHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, local);
        QCOMPARE(Reachability::isLocalHost(host), local);
    }

    // With the platform disconnected, a request to a loopback server is sent and answered; one to a
    // remote server answers code 1 at once and sends nothing.
    void disconnectedPlatformStillReachesLoopback()
    {
        LoopbackHttpServer server;
        server.setReply({ 200, "{\"status\":200}" });
        const FixedReachability disconnected(Reachability::NotReachable);
        ServerReachability check(disconnected);
        Reachability::setShared(&check);

        ResponseCodes recorder;
        Provider provider;
        provider.setProviderDelegate(&recorder);
        auto remote = std::make_shared<NetRequestObj>();
        remote->url = QStringLiteral("http://192.0.2.1/bus/summary");
        provider.getDataFromNet(remote);
        QCOMPARE(recorder.codes, QList<qint64> { 1 });
        QCOMPARE(provider.openTaskCount(), 0);

        auto local = std::make_shared<NetRequestObj>();
        local->url = server.baseUrl() + QStringLiteral("bus/summary");
        provider.getDataFromNet(local);
        QTRY_COMPARE(recorder.codes, (QList<qint64> { 1, 0 }));
        QCOMPARE(server.requests.size(), 1);
    }

    // Asked without a server (the root container's network check), the check answers for the
    // configured servers: reachable when either is local, else as the platform says.
    void configuredServers_data()
    {
        QTest::addColumn<QByteArray>("servers");
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("both on loopback, platform disconnected")
            << QByteArray("busDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n") << 0 << true;
        QTest::newRow("bus data on loopback only")
            << QByteArray("busDataBase=http://localhost:9/\nbusinessBase=http://192.0.2.1/\n") << 0 << true;
        QTest::newRow("both remote, platform disconnected")
            << QByteArray("busDataBase=http://192.0.2.1/\nbusinessBase=http://192.0.2.2:8080/\n") << 0 << false;
        QTest::newRow("both remote, platform connected")
            << QByteArray("busDataBase=http://192.0.2.1/\nbusinessBase=http://192.0.2.2:8080/\n") << 1 << true;
    }
    void configuredServers()
    {
        QFETCH(QByteArray, servers);
        QFETCH(int, platform);
        QFETCH(bool, reachable);
        home->writeConfig("[servers]\n" + servers);
        const FixedReachability platformCheck(platform);
        const ServerReachability check(platformCheck);
        QCOMPARE(check.currentReachabilityStatus() != Reachability::NotReachable, reachable);
    }

private:
    std::unique_ptr<TestHome> home;
};

QTEST_MAIN(TestReachability)
#include "tst_reachability.moc"
