/*
 * Checks BusinessEnvelope's DES envelope against cipher vectors kept as fixture files, and checks
 * DesCipher's triple-DES against its own vector. It also covers cipher texts that must decrypt to
 * null, the request body built around the encrypted parameters, the reading of replies wrapped in
 * interResult, and the key taken from the configuration. TestHome is created once for the whole
 * test case, and keyTextIsASetting writes a different key through a second TestHome.
 */
#include "TestHome.h"

#include "net/BusinessEnvelope.h"
#include "net/DesCipher.h"

#include <QtTest>

namespace {
// Gives an empty array when the file cannot be opened; knownVectors then fails on its isEmpty
// check instead of comparing nothing.
QByteArray readFixture(const QString& name)
{
    QFile file(QStringLiteral(VELTO_TEST_DATA "/envelope/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The envelope against ciphers made by the openssl tool (tests/data/envelope/make-vectors.sh).
class TestBusinessEnvelope : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { home = std::make_unique<TestHome>(); }

    // Each vector names a plain-text file, a key and the expected Base64; the row is named after
    // the file and the key.
    void knownVectors_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QString>("base64");
        const QJsonArray vectors = QJsonDocument::fromJson(readFixture(QStringLiteral("vectors.json"))).array();
        // Requiring at least ten vectors stops a missing or truncated vectors.json from passing as
        // a test with no rows.
        QVERIFY(vectors.size() >= 10);
        for (const QJsonValue& v : vectors) {
            const QJsonObject o = v.toObject();
            const QString file = o.value(QStringLiteral("plain")).toString();
            QTest::addRow("%s with %s", qPrintable(file), qPrintable(o.value(QStringLiteral("key")).toString()))
                << o.value(QStringLiteral("key")).toString() << readFixture(file)
                << o.value(QStringLiteral("base64")).toString();
        }
    }
    void knownVectors()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, plain);
        QFETCH(QString, base64);
        QVERIFY(!plain.isEmpty());
        const QString text = QString::fromUtf8(plain);
        QCOMPARE(BusinessEnvelope::encryptUseDES(text, key), base64);
        // Replies of any length come back whole (the long one is over 2000 bytes of cipher).
        QCOMPARE(BusinessEnvelope::decryptUseDES(base64, key), text);
    }

    // DesCipher is called directly with a fixed third argument; its result is checked before
    // toBase64 is called on it.
    void tripleDesVector()
    {
        const QJsonObject v = QJsonDocument::fromJson(readFixture(QStringLiteral("vector-3des.json"))).object();
        const auto cipher = DesCipher::tripleDesCbcEncrypt(
            v.value(QStringLiteral("plain")).toString().toUtf8(), v.value(QStringLiteral("key")).toString().toUtf8(),
            QByteArrayLiteral("93851274"));
        QVERIFY(cipher);
        QCOMPARE(QString::fromLatin1(cipher->toBase64()), v.value(QStringLiteral("base64")).toString());
    }

    void undecryptableTexts_data()
    {
        QTest::addColumn<QString>("cipherText");
        // A valid cipher, used as the starting point for the damaged variants below.
        const QString good = BusinessEnvelope::encryptUseDES(QStringLiteral("{\"result\":1}"), kKey);
        QTest::newRow("empty") << QString();
        QTest::newRow("not Base64") << QStringLiteral("%%%not base64%%%");
        // A line break inside otherwise valid Base64 must make decryption fail rather than be
        // skipped over.
        QTest::newRow("Base64 with a line break") << good.left(8) + QLatin1Char('\n') + good.mid(8);
        // Five bytes are not a multiple of the 8-byte DES block.
        QTest::newRow("not a whole block") << QString::fromLatin1(QByteArray("12345").toBase64());
        // The real cipher cut down to its first 8-byte block.
        QTest::newRow("cut short") << QString::fromLatin1(QByteArray::fromBase64(good.toLatin1()).left(8).toBase64());
        // Bytes that are not valid UTF-8 encrypt correctly, so only the final conversion to text
        // can reject them.
        const auto latin = DesCipher::desEcbEncrypt(QByteArray("\xff\xfe\xfd", 3), kKey.toUtf8());
        QTest::newRow("plain text not UTF-8") << QString::fromLatin1(latin->toBase64());
    }
    void undecryptableTexts()
    {
        QFETCH(QString, cipherText);
        // Every row must give a null string, not merely an empty one.
        QVERIFY(BusinessEnvelope::decryptUseDES(cipherText, kKey).isNull());
    }

    // The body holds one member, whose cipher gives the parameter text back.
    void requestBodyRoundTrip()
    {
        const QString params = BusinessEnvelope::dictionaryTOjsonString(
            QVariantMap { { QStringLiteral("phone"), QStringLiteral("13800000000") } });
        // The parameter text spans several lines, so the round trip also shows that line breaks
        // survive encryption.
        QVERIFY(params.contains(QLatin1Char('\n')));
        const auto body = BusinessEnvelope::requestBody(params, kKey);
        QVERIFY(body);
        const QJsonObject object = QJsonDocument::fromJson(*body).object();
        // The body must be an object with interParams as its only key.
        QCOMPARE(object.keys(), QStringList { QStringLiteral("interParams") });
        QCOMPARE(BusinessEnvelope::decryptUseDES(object.value(QStringLiteral("interParams")).toString(), kKey), params);
        // Empty parameters produce no body at all.
        QVERIFY(!BusinessEnvelope::requestBody(QString(), kKey));
    }

    void readReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        // Builds a reply in the server's shape: a JSON object whose interResult holds the
        // encrypted reply text.
        const auto wrap = [](const QByteArray& reply) {
            return QByteArray("{\"interResult\":\"")
                + BusinessEnvelope::encryptUseDES(QString::fromUtf8(reply), kKey).toLatin1() + "\"}";
        };
        QTest::newRow("result 1") << wrap("{\"result\":1,\"rltMsg\":\"ok\",\"retData\":[1]}") << true;
        QTest::newRow("result 0") << wrap("{\"result\":0,\"rltMsg\":\"失败\"}") << true;
        // A reply is readable only when it decrypts to a JSON object that has a result member,
        // whatever else it holds.
        QTest::newRow("rltMsg without result") << wrap("{\"rltMsg\":\"x\"}") << false;
        QTest::newRow("reply is a list") << wrap("[1,2]") << false;
        QTest::newRow("reply is not JSON") << wrap("result") << false;
        // These bodies fail before any decryption: empty, not JSON, interResult not a string, or
        // interResult absent.
        QTest::newRow("empty body") << QByteArray() << false;
        QTest::newRow("HTML page") << QByteArray("<html>500</html>") << false;
        QTest::newRow("interResult not text") << QByteArray("{\"interResult\": 5}") << false;
        QTest::newRow("no interResult") << QByteArray("{\"result\": 1}") << false;
    }
    void readReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        const auto reply = BusinessEnvelope::readReply(body, kKey);
        QCOMPARE(reply.has_value(), readable);
        if (readable)
            QVERIFY(reply->contains(QStringLiteral("result")));
    }

    void keyTextIsASetting()
    {
        // Without a configured key, keyText gives the same text as kKey.
        QCOMPARE(BusinessEnvelope::keyText(), QStringLiteral("kpt-transfer-routine"));
        TestHome other;
        // A key written into the configuration replaces that default.
        other.writeConfig("[keys]\nenvelopeKey=other-key-8bytes\n");
        QCOMPARE(BusinessEnvelope::keyText(), QStringLiteral("other-key-8bytes"));
    }

private:
    static inline const QString kKey = QStringLiteral("kpt-transfer-routine");
    std::unique_ptr<TestHome> home;
};

QTEST_GUILESS_MAIN(TestBusinessEnvelope)
#include "tst_businessenvelope.moc"
