#include "LoopbackHttpServer.h"
#include "TestHome.h"

#include "config/AppConfig.h"
#include "data/SearcherProvider.h"

#include <QProcess>
#include <QtTest>

namespace {
class Answers : public SearcherDelegate {
public:
    void onNoticeSearchResult(qint64, qint64 responseCode, const QList<NoticeInfo>&) override
    {
        codes.append(responseCode);
    }
    QList<qint64> codes;
};
} // namespace

// The server addresses of velto.ini: taken with or without their final slash, and refused at the
// start, with the setting named, when they are no http or https address the paths could follow.
class TestServerAddresses : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addresses_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("base"); // what the requests' paths follow; empty when refused
        // How a refusal shows the setting, when not as it is (a password is never repeated).
        QTest::addColumn<QString>("shown");
        QTest::newRow("final slash") << "http://127.0.0.1:8080/" << "http://127.0.0.1:8080/" << QString();
        QTest::newRow("no final slash") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/" << QString();
        QTest::newRow("path, no final slash") << "https://bus.example/api" << "https://bus.example/api/" << QString();
        QTest::newRow("no scheme") << "127.0.0.1:8080" << "" << QString();
        QTest::newRow("another scheme") << "ftp://127.0.0.1/" << "" << QString();
        QTest::newRow("no host") << "http:///bus/" << "" << QString();
        QTest::newRow("query") << "http://127.0.0.1:8080/?city=1" << "" << QString();
        QTest::newRow("port no number") << "http://127.0.0.1:80a/" << "" << QString();
        QTest::newRow("empty") << "" << "" << QString();
        QTest::newRow("user and password") << "http://user:pw@127.0.0.1:8080/" << "" << "http://***@127.0.0.1:8080/";
        QTest::newRow("user alone") << "https://user@bus.example/api/" << "" << "https://***@bus.example/api/";
        QTest::newRow("empty user information") << "http://@127.0.0.1/" << "" << "http://***@127.0.0.1/";
        QTest::newRow("\"@\" in the path") << "http://127.0.0.1:8080/a@b/" << "http://127.0.0.1:8080/a@b/"
                                         << QString();
    }

    void addresses()
    {
        QFETCH(QString, setting);
        QFETCH(QString, base);
        QFETCH(QString, shown);
        for (const QString key : { "busDataBase", "businessBase" }) {
            TestHome home;
            home.writeConfig(QStringLiteral("[servers]\n%1=%2\n").arg(key, setting).toUtf8());
            if (!base.isEmpty())
                QCOMPARE(key == QLatin1String("busDataBase") ? AppConfig::busDataBase() : AppConfig::businessBase(),
                    base);
            // The start reads the settings before anything else (the scheme list needs no display).
            QProcess velto;
            velto.start(QStringLiteral(VELTO_EXECUTABLE), { QStringLiteral("--url-schemes") });
            QVERIFY(velto.waitForFinished(20000));
            const QString error = QString::fromUtf8(velto.readAllStandardError());
            QCOMPARE(velto.exitStatus(), QProcess::NormalExit);
            if (base.isEmpty()) {
                QVERIFY2(velto.exitCode() == 1, qPrintable(key));
                QVERIFY2(error.startsWith(
                             QStringLiteral("velto: servers/%1=%2 in ").arg(key, shown.isNull() ? setting : shown))
                        && error.contains(QStringLiteral("is not an http or https address")),
                    qPrintable(error));
                QVERIFY2(!error.contains(QStringLiteral(":pw@")), qPrintable(error));
            } else {
                QVERIFY2(velto.exitCode() == 0, qPrintable(error));
            }
        }
    }

    // The requests of an address set without its final slash reach the server on their paths.
    void addressWithoutSlashReachesTheServer()
    {
        TestHome home;
        LoopbackHttpServer server;
        server.setReply({ 200, R"({"status":200,"rows":[]})" });
        QString address = server.baseUrl();
        address.chop(1);
        home.writeConfig("[servers]\nbusDataBase=" + address.toUtf8() + "\n");
        SearcherProvider searcher;
        Answers answers;
        searcher.setDelegate(&answers);
        searcher.searchNotice(5, -1);
        QTRY_COMPARE(answers.codes.size(), 1);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().target, QByteArray("/bus/notice?type=-1"));
    }
};

QTEST_GUILESS_MAIN(TestServerAddresses)
#include "tst_serveraddresses.moc"
