// Libraries that the first screen does not need are kept in modules loaded on first use: velto links
// none of them, and a missing module takes its caller's failure path instead of crashing.
#include "Libraries.h"
#include "ResponseCodes.h"
#include "TestHome.h"
#include "net/DesCipher.h"
#include "net/Provider.h"
#include "pay/RSADataSigner.h"
#include "pay/RSADataVerifier.h"
#include "store/FmdbHelper.h"
#include "store/GonggaoHelper.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {
// Set in the child process that runs a test function without any module.
constexpr const char* childVariable = "VELTO_TEST_WITHOUT_MODULES";

// Runs the current test function again in a child process whose module folder is empty; true in
// the child, which then runs the function's body.
bool inChildWithoutModules()
{
    if (qEnvironmentVariableIsSet(childVariable))
        return true;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("VELTO_MODULE_DIR"), QStringLiteral("/nonexistent"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(QTest::currentTestFunction()) });
    if (!child.waitForFinished(60000))
        QTest::qFail("the child test did not finish", __FILE__, __LINE__);
    else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        QTest::qFail(child.readAllStandardOutput().constData(), __FILE__, __LINE__);
    return false;
}

} // namespace

class TestModules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void veltoLinksNoModuleLibrary_data();
    void veltoLinksNoModuleLibrary();
    void ciphersAndSignaturesFailWithoutTheCryptoModule();
    void storesAnswerEmptyWithoutTheSqliteModule();
    void exchangesFailWithoutTheNetworkModule();
};

void TestModules::veltoLinksNoModuleLibrary_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::newRow("web engine") << QByteArray("libQt6WebEngine");
    QTest::newRow("audio") << QByteArray("libQt6Multimedia");
    QTest::newRow("crypto") << QByteArray("libcrypto.so");
    QTest::newRow("SQLite") << QByteArray("libsqlite3");
    QTest::newRow("network") << QByteArray("libQt6Network");
    QTest::newRow("positioning") << QByteArray("libQt6Positioning");
}

void TestModules::veltoLinksNoModuleLibrary()
{
    QFETCH(QByteArray, library);
    const QByteArray velto = Libraries::lddOf(QStringLiteral(VELTO_BINARY_DIR "/velto"));
    QVERIFY2(velto.contains("libQt6Core"), "ldd of velto gave nothing");
    QVERIFY2(!velto.contains(library), velto.constData());
}

// Runs in a child of this test with the module folder empty: the crypto module cannot be found.
void TestModules::ciphersAndSignaturesFailWithoutTheCryptoModule()
{
    if (!inChildWithoutModules())
        return;
    TestHome home; // the signer writes its key file into the data root
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^crypto: no ciphers or signatures")));
    QVERIFY(!DesCipher::loadProviders());
    QVERIFY(!DesCipher::desEcbEncrypt("plain", "key").has_value());
    QVERIFY(!DesCipher::tripleDesCbcEncrypt("plain", "key", "iv").has_value());
    QVERIFY(RSADataSigner(QStringLiteral("AAAA")).signString(QStringLiteral("order")).isNull());
    QVERIFY(!RSADataVerifier(QStringLiteral("AAAA")).verifyString(QStringLiteral("order"), QStringLiteral("c2ln")));
}

// Runs in a child of this test with the module folder empty: each store logs one line at its first
// operation and tries no more, answers empty, leaves a file already there byte for byte and makes
// no missing one.
void TestModules::storesAnswerEmptyWithoutTheSqliteModule()
{
    if (!inChildWithoutModules())
        return;
    TestHome home;
    const QByteArray saved = QByteArray("SQLite format 3\0", 16) + QByteArray("saved accounts").repeated(100);
    {
        QFile file(FmdbHelper::databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(saved);
    }
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^cannot open the database .*/user\\.sqlite: no SQLite module")));
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^cannot open the database .*/gonggao\\.sqlite: no SQLite module")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    FmdbHelper accounts;
    accounts.creatPersonTable();
    QVERIFY(!accounts.insert({ { QStringLiteral("phonenum"), QStringLiteral("13800000001") },
        { QStringLiteral("password"), QStringLiteral("E10ADC3949BA59ABBE56E057F20F883E") },
        { QStringLiteral("time"), QStringLiteral("1") } }));
    accounts.update1({ { QStringLiteral("phonenum"), QStringLiteral("13800000001") },
        { QStringLiteral("time"), QStringLiteral("2") } });
    accounts.delete1(QStringLiteral("13800000001"));
    QCOMPARE(accounts.chaxunzhanghao(), QList<QVariantMap>());
    QVERIFY(!accounts.db());

    GonggaoHelper bulletins;
    bulletins.creatGonggaoTable();
    bulletins.insertGonggaoId(QStringLiteral("7"));
    QCOMPARE(bulletins.selectGonggaoId(), QStringList());

    QFile file(FmdbHelper::databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved);
    QVERIFY(!QFile::exists(GonggaoHelper::databasePath()));
    QVERIFY(!Libraries::isMapped("libsqlite3"));
}

// Runs in a child of this test with the module folder empty: a data request answers as a failed
// exchange (code 1) at once and leaves nothing open.
void TestModules::exchangesFailWithoutTheNetworkModule()
{
    if (!inChildWithoutModules())
        return;
    ResponseCodes recorder;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^network: no server can be reached")));
    Provider provider;
    provider.setProviderDelegate(&recorder);
    auto task = std::make_shared<NetRequestObj>();
    task->url = QStringLiteral("http://127.0.0.1:9/bus/line");
    provider.getDataFromNet(task);
    QCOMPARE(recorder.codes, QList<qint64> { 1 });
    QCOMPARE(provider.openTaskCount(), 0);
}

QTEST_GUILESS_MAIN(TestModules)
#include "tst_modules.moc"
