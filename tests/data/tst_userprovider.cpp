/*
 * Drives UserProvider against a loopback HTTP server and checks both the requests it sends and the
 * answers it hands to its delegate. Before each test, init writes a config that points the
 * bus-data and business bases at that server, so every request from the provider lands there. A
 * Recorder delegate keeps each callback in arrival order. Tests wait until the expected number of
 * callbacks is recorded, then inspect the request the server saw and the operation, request code,
 * result code and payload. Offline behaviour is tested by installing a FixedReachability as the
 * shared reachability, and cleanup removes it again.
 */
#include "LoopbackHttpServer.h"
#include "TestHome.h"

#include "data/UserInfo.h"
#include "data/ActiveInfo.h"
#include "data/UserProvider.h"
#include "net/BusinessEnvelope.h"
#include "platform/kit/Reachability.h"

#include <QtTest>

namespace {

// One recorded callback: the label Recorder gives it, the request object, the result code and the
// payload, which is an empty std::any when nothing was delivered.
struct Answer {
    QString operation;
    NetRequestPtr task;
    qint64 code;
    std::any result;
};

// Every callback has the same signature, so the operation label is the only way a test can tell
// which one fired. Answers are appended in the order the provider calls back.
class Recorder : public UserDelegate {
public:
    void onLoginResult(const NetRequestPtr& t, qint64 c, const std::any& r) override
    {
        answers.append({ "login", t, c, r });
    }
    void onGetSmsCodeResult(const NetRequestPtr& t, qint64 c, const std::any& r) override
    {
        answers.append({ "sms", t, c, r });
    }
    void onSuggestResult(const NetRequestPtr& t, qint64 c, const std::any& r) override
    {
        answers.append({ "suggest", t, c, r });
    }
    void onActiveResult(const NetRequestPtr& t, qint64 c, const std::any& r) override
    {
        answers.append({ "active", t, c, r });
    }
    void onNoticeResult(const NetRequestPtr& t, qint64 c, const std::any& r) override
    {
        answers.append({ "notice", t, c, r });
    }
    QList<Answer> answers;
};

// Splits a url-encoded body on '&' and then at the first '='. An unescaped '&' or '=' in a value
// would therefore create extra or wrong pairs, so reading a value back unchanged shows the
// provider escaped it. A repeated key keeps the last value. QMap keeps keys sorted, which is why
// tests compare key lists alphabetically.
QMap<QString, QString> formFields(const QByteArray& body)
{
    QMap<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        fields.insert(QString::fromLatin1(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1)));
    }
    return fields;
}

// Fixed device identifier, sent as the imei field and passed to fieldKey below.
const QString kImei = QStringLiteral("abcdef0123456789abcdef0123456789");

} // namespace

class TestUserProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test, so each test starts with an empty request list and a config section
    // whose two base URLs both point at the server.
    void init()
    {
        home = std::make_unique<TestHome>();
        server = std::make_unique<LoopbackHttpServer>();
        home->writeConfig("[servers]\nbusDataBase=" + server->baseUrl().toUtf8()
            + "\nbusinessBase=" + server->baseUrl().toUtf8() + "\n");
    }
    void cleanup()
    {
        // offlineChecks installs a FixedReachability that lives on its own stack. Clearing the
        // shared pointer here keeps it from pointing at that destroyed object in later tests.
        Reachability::setShared(nullptr);
        server.reset();
        home.reset();
    }

    // Only status 200 yields code 0. Status 500 or a body that is not JSON yields 1. A reason,
    // when present, is expected in the task's err, and err is empty otherwise.
    void feedback_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("err");
        QTest::newRow("accepted") << QByteArray("{\"status\":200}") << qint64(0) << QString();
        QTest::newRow("refused with a reason") << QStringLiteral("{\"status\":500,\"reason\":\"内容太短\"}").toUtf8()
                                               << qint64(1) << QStringLiteral("内容太短");
        QTest::newRow("refused without a reason") << QByteArray("{\"status\":500}") << qint64(1) << QString();
        QTest::newRow("not JSON") << QByteArray("<html/>") << qint64(1) << QString();
    }
    void feedback()
    {
        QFETCH(QByteArray, reply);
        server->setReply({ 200, reply });
        Recorder recorder;
        UserProvider provider;
        provider.setDelegate(&recorder);
        // Besides '&' and '=', the space and the non-Latin character must also come back intact
        // through percent encoding.
        const QString text = QStringLiteral("a&b=c 好");
        provider.submitSuggest(9, kImei, text);
        // The reply arrives asynchronously, so this spins the event loop until the one callback is
        // recorded or the macro's timeout expires.
        QTRY_COMPARE(recorder.answers.size(), 1);
        const auto& request = server->requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/bus/feed"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        // The ampersand and the equals sign stay inside the content field.
        const auto fields = formFields(request.body);
        // Exactly two keys: an unescaped '&' in the content would have added a stray field.
        QCOMPARE(fields.keys(), QStringList({ "content", "imei" }));
        QCOMPARE(fields.value("content"), text);
        QCOMPARE(fields.value("imei"), kImei);

        const Answer& answer = recorder.answers.first();
        QCOMPARE(answer.operation, QStringLiteral("suggest"));
        // The request code given to submitSuggest comes back on the task, which lets a caller
        // match answers to calls.
        QCOMPARE(answer.task->requestCode, 9);
        QTEST(answer.code, "code");
        QTEST(answer.task->err, "err");
        // Feedback never carries a payload, even when it is accepted.
        QVERIFY(!answer.result.has_value());
    }

    // A missing field or an unparsable body still gives code 0, with hasNew read as false.
    void noticeCheck_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("hasNew");
        QTest::newRow("new") << QByteArray("{\"hasNew\": true}") << true;
        QTest::newRow("empty") << QByteArray("{}") << false;
        QTest::newRow("not JSON") << QByteArray("oops") << false;
    }
    void noticeCheck()
    {
        QFETCH(QByteArray, reply);
        server->setReply({ 200, reply });
        Recorder recorder;
        UserProvider provider;
        provider.setDelegate(&recorder);
        provider.checkNotice(11, QStringLiteral("0,0"));
        QTRY_COMPARE(recorder.answers.size(), 1);
        // The time string goes into the query as given, with its comma unescaped, after _en=1.
        QCOMPARE(server->requests.first().target, QByteArray("/bus/notice/check?_en=1&time=0,0"));
        QCOMPARE(recorder.answers.first().code, 0);
        QTEST(std::any_cast<bool>(recorder.answers.first().result), "hasNew");
    }

    // No QTRY is used here: both answers must already be recorded when checkNotice and doActive
    // return, each with code 1 and no payload, in call order. The wait then gives any stray
    // request time to reach the server, and an empty request list shows nothing was sent.
    void offlineChecks()
    {
        FixedReachability offline(0);
        Reachability::setShared(&offline);
        Recorder recorder;
        UserProvider provider;
        provider.setDelegate(&recorder);
        provider.checkNotice(11, QStringLiteral("1,1"));
        provider.doActive(10, 640, 1136, kImei);
        QCOMPARE(recorder.answers.size(), 2);
        QCOMPARE(recorder.answers.at(0).operation, QStringLiteral("notice"));
        QCOMPARE(recorder.answers.at(1).operation, QStringLiteral("active"));
        for (const Answer& answer : recorder.answers) {
            QCOMPARE(answer.code, 1);
            QVERIFY(!answer.result.has_value());
        }
        QTest::qWait(50);
        QCOMPARE(server->requests.size(), 0);
    }

    void activation()
    {
        server->setReply({ 200, "{\"code\":200,\"guid\":\"G1\",\"banners\":[1]}" });
        Recorder recorder;
        UserProvider provider;
        provider.setDelegate(&recorder);
        // The fractional height 1136.4 must appear as 1136 in the query, and the empty mac
        // parameter is still sent.
        provider.doActive(10, 640, 1136.4, kImei);
        QTRY_COMPARE(recorder.answers.size(), 1);
        QCOMPARE(
            server->requests.first().target, "/bus/active?imei=" + kImei.toLatin1() + "&mac=&width=640&height=1136");
        QCOMPARE(recorder.answers.first().code, 0);
        // The payload is an ActiveInfo built from the reply, with guid taken from the JSON.
        QCOMPARE(std::any_cast<ActiveInfo>(recorder.answers.first().result).guid, QStringLiteral("G1"));
    }

    // The login goes in the business envelope; its answer has no "status", so it reads as failed.
    void loginAlwaysFails()
    {
        // The reply body wraps the DES-encrypted inner JSON, under the shared key text, in
        // interResult.
        server->setReply({ 200,
            "{\"interResult\":\""
                + BusinessEnvelope::encryptUseDES("{\"result\":1}", BusinessEnvelope::keyText()).toLatin1() + "\"}" });
        Recorder recorder;
        UserProvider provider;
        provider.setDelegate(&recorder);
        auto user = std::make_shared<UserInfo>();
        user->userId = QStringLiteral("13800000000");
        user->userPwd = QStringLiteral("E10ADC3949BA59ABBE56E057F20F883E");
        provider.doLogin(6, user, kImei);
        QTRY_COMPARE(recorder.answers.size(), 1);
        const auto& request = server->requests.first();
        QVERIFY(request.target.endsWith("Interface4Client/login.json"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        // The request body is JSON whose interParams string is DES-encrypted with the same key.
        // Decrypting it and parsing it back to a map exposes the fields that were sent.
        const QVariantMap params = BusinessEnvelope::dictionaryWithJsonString(
            BusinessEnvelope::decryptUseDES(
                QJsonDocument::fromJson(request.body).object().value("interParams").toString(),
                BusinessEnvelope::keyText()))
                                       .toMap();
        QCOMPARE(params.value("phone").toString(), user->userId);
        QCOMPARE(params.value("pwd").toString(), user->userPwd);
        // Login sends version 3.0, while the SMS form below sends 2.0.
        QCOMPARE(params.value("version").toString(), QStringLiteral("3.0"));
        QCOMPARE(params.value("imei").toString(), kImei);
        const Answer& answer = recorder.answers.first();
        QCOMPARE(answer.operation, QStringLiteral("login"));
        QCOMPARE(answer.code, 1);
        // Even on failure, the payload is the same shared_ptr that was passed in: this compares
        // pointers, not contents.
        QCOMPARE(std::any_cast<std::shared_ptr<UserInfo>>(answer.result), user);
    }

    // Encrypted form fields: triple DES keyed by the MD5 of the identifier and the server's host
    // (the vector comes from the openssl tool, tests/data/envelope/vector-3des.json).
    void encryptedFormFields()
    {
        server->setReply({ 200, "{\"status\":200}" });
        Recorder recorder;
        UserProvider provider;
        provider.setDelegate(&recorder);
        // Checking the key on its own first separates a wrong key from a wrong cipher when the
        // body check below fails.
        QCOMPARE(UserProvider::fieldKey(kImei), QStringLiteral("699EB2028F1CFF38A4D0B5F2"));
        provider.getSmsCode(7, kImei, QStringLiteral("13800000000"));
        QTRY_COMPARE(recorder.answers.size(), 1);
        // Only phone is encrypted; version and imei go as plain text. The '+' and '=' of the
        // Base64 text appear as %2B and %3D.
        QCOMPARE(server->requests.first().body,
            "phone=NIErVMkiUK%2BFa6uhXVZCWg%3D%3D&version=2.0&imei=" + kImei.toLatin1());
        QCOMPARE(recorder.answers.first().operation, QStringLiteral("sms"));
        QCOMPARE(recorder.answers.first().code, 0);

        auto user = std::make_shared<UserInfo>();
        user->userId = QStringLiteral("13800000000");
        user->userPwd = QStringLiteral("secret");
        // The code value tries to smuggle in a second pwd field. The key list below shows a single
        // pwd and an intact code. Registration answers through onLoginResult.
        provider.doRegister(8, user, kImei, QStringLiteral("12&pwd=x"));
        QTRY_COMPARE(recorder.answers.size(), 2);
        const auto fields = formFields(server->requests.at(1).body);
        QCOMPARE(fields.keys(), QStringList({ "code", "imei", "phone", "pwd", "version" }));
        QCOMPARE(fields.value("phone"), QStringLiteral("NIErVMkiUK+Fa6uhXVZCWg=="));
        QCOMPARE(fields.value("code"), QStringLiteral("12&pwd=x"));
        QCOMPARE(recorder.answers.at(1).operation, QStringLiteral("login"));
        QCOMPARE(std::any_cast<std::shared_ptr<UserInfo>>(recorder.answers.at(1).result), user);
    }

private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<LoopbackHttpServer> server;
};

QTEST_GUILESS_MAIN(TestUserProvider)
#include "tst_userprovider.moc"
