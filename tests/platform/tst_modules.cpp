// Libraries that the first screen does not need are kept in modules loaded on first use: velto links
// none of them, and a missing module takes its caller's failure path instead of crashing.
#include "TestHome.h"
#include "net/DesCipher.h"
#include "pay/RSADataSigner.h"
#include "pay/RSADataVerifier.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {
QByteArray lddOf(const QString& program)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), { program });
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
        return {};
    return ldd.readAllStandardOutput();
}

// Set in the child process that runs a test function without any module.
constexpr const char* childVariable = "VELTO_TEST_WITHOUT_MODULES";
} // namespace

class TestModules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void veltoLinksNoModuleLibrary_data();
    void veltoLinksNoModuleLibrary();
    void ciphersAndSignaturesFailWithoutTheCryptoModule();
};

void TestModules::veltoLinksNoModuleLibrary_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::newRow("web engine") << QByteArray("libQt6WebEngine");
    QTest::newRow("audio") << QByteArray("libQt6Multimedia");
    QTest::newRow("crypto") << QByteArray("libcrypto.so");
}

void TestModules::veltoLinksNoModuleLibrary()
{
    QFETCH(QByteArray, library);
    const QByteArray velto = lddOf(QStringLiteral(VELTO_BINARY_DIR "/velto"));
    QVERIFY2(velto.contains("libQt6Core"), "ldd of velto gave nothing");
    QVERIFY2(!velto.contains(library), velto.constData());
}

// Runs in a child of this test with the module folder empty: the crypto module cannot be found.
void TestModules::ciphersAndSignaturesFailWithoutTheCryptoModule()
{
    if (!qEnvironmentVariableIsSet(childVariable)) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("VELTO_MODULE_DIR"), QStringLiteral("/nonexistent"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(QTest::currentTestFunction()) });
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
            child.readAllStandardOutput().constData());
        return;
    }
    TestHome home; // the signer writes its key file into the data root
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^crypto: no ciphers or signatures")));
    QVERIFY(!DesCipher::loadProviders());
    QVERIFY(!DesCipher::desEcbEncrypt("plain", "key").has_value());
    QVERIFY(!DesCipher::tripleDesCbcEncrypt("plain", "key", "iv").has_value());
    QVERIFY(RSADataSigner(QStringLiteral("AAAA")).signString(QStringLiteral("order")).isNull());
    QVERIFY(!RSADataVerifier(QStringLiteral("AAAA")).verifyString(QStringLiteral("order"), QStringLiteral("c2ln")));
}

QTEST_GUILESS_MAIN(TestModules)
#include "tst_modules.moc"
