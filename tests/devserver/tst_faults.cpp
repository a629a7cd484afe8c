// velto-devserver's fault modes, set at start or switched at run time, whole or for one path.
#include "DevServer.h"
#include "TestHome.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {

// The path that path-only faults are set on. The notice path serves as the untouched comparison.
const QString kSummary = QStringLiteral("bus/summary");

// Returns true only when the whole body parses as JSON. An empty body, as a dropped connection
// leaves, does not parse and so counts as not JSON.
bool isJson(const QByteArray& body)
{
    QJsonParseError error;
    QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError;
}

} // namespace

// All slots share one server. cleanup resets it to "none" after every slot so a fault never
// carries into the next one, and its QVERIFY also checks that "none" is accepted.
class TstFaults : public QObject {
    Q_OBJECT

    TestHome home;
    DevServer server;

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.isRunning()); }
    void cleanup() { QVERIFY(server.setFault(QStringLiteral("none"))); }

    void modes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status"); // 0: the connection ends without an answer
        QTest::addColumn<bool>("json");
        QTest::newRow("none") << "none" << 200 << true;
        QTest::newRow("HTTP 500") << "500" << 500 << false;
        QTest::newRow("body not JSON") << "notjson" << 200 << false;
        QTest::newRow("dropped connection") << "drop" << 0 << false;
    }
    // In each mode, both data paths must give the row's status and JSON-ness, while the devserver
    // control path answers 200 with JSON regardless.
    void modes()
    {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QFETCH(bool, json);
        QVERIFY(server.setFault(mode));
        for (const QString& path : { kSummary, QStringLiteral("bus/notice?type=-1") }) {
            // Starts at -1 so that a get which never sets the status fails the comparison, even
            // for the drop row that expects 0.
            int answered = -1;
            const QByteArray body = server.get(path, &answered);
            QCOMPARE(answered, status);
            QCOMPARE(isJson(body), json);
        }
        // The controls keep answering whatever the mode.
        int control = 0;
        QVERIFY(isJson(server.get(QStringLiteral("devserver/clock"), &control)));
        QCOMPARE(control, 200);
    }

    // A fault set on one path also applies when that path carries a query string, and it leaves
    // other paths answering normally.
    void faultForOnePathOnly()
    {
        QVERIFY(server.setFault(QStringLiteral("500"), kSummary));
        int status = 0;
        server.get(kSummary + QStringLiteral("?lid=x"), &status);
        QCOMPARE(status, 500);
        QVERIFY(isJson(server.get(QStringLiteral("bus/notice?type=-1"), &status)));
        QCOMPARE(status, 200);
    }

    void slowAnswersComeLate()
    {
        // An empty path applies the slow mode to the whole server, with a delay of 1500 ms.
        QVERIFY(server.setFault(QStringLiteral("slow"), QString(), 1500));
        QNetworkAccessManager manager;
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(server.baseUrl() + kSummary)));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        // Nothing arrives before the delay (a coarse timer fires at most a twentieth early).
        QVERIFY2(sinceAsked.elapsed() >= 1500 - 1500 / 20, qPrintable(QString::number(sinceAsked.elapsed())));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QVERIFY(isJson(reply->readAll()));
        delete reply;
    }

    // A fault given with --fault at start is in force from the first request, and it can be
    // switched off at run time like any other.
    void faultFromTheCommandLine()
    {
        DevServer failing({ QStringLiteral("--fault"), QStringLiteral("500") });
        QVERIFY(failing.isRunning());
        int status = 0;
        failing.get(kSummary, &status);
        QCOMPARE(status, 500);
        QVERIFY(failing.setFault(QStringLiteral("none")));
        failing.get(kSummary, &status);
        QCOMPARE(status, 200);
    }

    void oneConnectionCarriesManyRequests()
    {
        // The application's client keeps its connection open between requests; a fault answer must
        // not spoil the next one on the same connection.
        QNetworkAccessManager manager;
        // Waits in a local event loop until the reply ends. It skips the loop when the reply has
        // already finished, because finished would not be emitted again.
        auto fetch = [&](const QString& path) {
            QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(server.baseUrl() + path)));
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            if (!reply->isFinished())
                loop.exec();
            const QByteArray body = reply->readAll();
            reply->deleteLater();
            return body;
        };
        QVERIFY(isJson(fetch(kSummary)));
        // The notjson fault on the summary path must not spoil the notice request that follows on
        // the same connection. After the reset, three summaries in a row must parse.
        QVERIFY(server.setFault(QStringLiteral("notjson"), kSummary));
        QVERIFY(!isJson(fetch(kSummary)));
        QVERIFY(isJson(fetch(QStringLiteral("bus/notice/check?_en=1&time=0,0"))));
        QVERIFY(server.setFault(QStringLiteral("none")));
        for (int i = 0; i < 3; ++i)
            QVERIFY(isJson(fetch(kSummary)));
    }

    // An unknown mode name is refused and sets no fault, so the summary still answers 200.
    void unknownModeRefused()
    {
        QVERIFY(!server.setFault(QStringLiteral("sometimes")));
        int status = 0;
        server.get(kSummary, &status);
        QCOMPARE(status, 200);
    }
};

QTEST_GUILESS_MAIN(TstFaults)
#include "tst_faults.moc"
