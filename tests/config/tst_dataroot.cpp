#include "FileModes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

// The settings another user would leave in a folder he made: his own server, his own scheme.
const QByteArray foreignSettings
    = "[keys]\nweChatAppId=wxHisOwnScheme\n[servers]\nbusDataBase=http://127.0.0.1:9/his/\n";

} // namespace

// The real program on a data root it must not use: a folder that another user owns or that others
// may write, or whose settings file they may write. It ends with a message and a non-zero status
// before it reads the settings or makes anything there; a folder of the user's own is used.
class TestDataRoot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unsafeDataRootIsRefused_data()
    {
        QTest::addColumn<int>("rootMode");
        QTest::addColumn<bool>("rootOfAnotherUser");
        QTest::addColumn<int>("settingsMode");
        QTest::addColumn<bool>("settingsOfAnotherUser");
        QTest::addColumn<QString>("refusal"); // empty: the data root is used
        QTest::newRow("own folder") << 0755 << false << 0644 << false << QString();
        QTest::newRow("own private folder") << 0700 << false << 0600 << false << QString();
        QTest::newRow("folder all may write") << 0777 << false << 0644 << false << QStringLiteral("others may write");
        QTest::newRow("folder all may write, sticky") << 01777 << false << 0644 << false
                                                      << QStringLiteral("others may write");
        QTest::newRow("folder its group may write") << 0770 << false << 0644 << false
                                                    << QStringLiteral("others may write");
        QTest::newRow("folder of another user") << 0755 << true << 0644 << true << QStringLiteral("belongs to user");
        QTest::newRow("private folder of another user")
            << 0700 << true << 0600 << false << QStringLiteral("belongs to user");
        QTest::newRow("settings all may write") << 0755 << false << 0666 << false << QStringLiteral("others may write");
        QTest::newRow("settings its group may write") << 0750 << false << 0664 << false
                                                      << QStringLiteral("others may write");
        // Nobody else can enter the folder to reach the file.
        QTest::newRow("settings all may write, private folder") << 0700 << false << 0666 << false << QString();
        QTest::newRow("settings of another user") << 0700 << false << 0644 << true << QStringLiteral("belongs to user");
    }

    void unsafeDataRootIsRefused()
    {
        QFETCH(int, rootMode);
        QFETCH(bool, rootOfAnotherUser);
        QFETCH(int, settingsMode);
        QFETCH(bool, settingsOfAnotherUser);
        QFETCH(QString, refusal);
        if ((rootOfAnotherUser || settingsOfAnotherUser) && ::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/shared");
        QVERIFY(QDir().mkdir(root));
        QFile settings(root + QStringLiteral("/velto.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(foreignSettings);
        settings.close();
        const QByteArray rootName = QFile::encodeName(root);
        const QByteArray settingsName = QFile::encodeName(settings.fileName());
        QCOMPARE(::chmod(settingsName.constData(), mode_t(settingsMode)), 0);
        if (settingsOfAnotherUser)
            QCOMPARE(::chown(settingsName.constData(), nobody, nobody), 0);
        if (rootOfAnotherUser)
            QCOMPARE(::chown(rootName.constData(), nobody, nobody), 0);
        QCOMPARE(::chmod(rootName.constData(), mode_t(rootMode)), 0);

        // The scheme list reads the settings; a start with a URL takes the data root (used, it would run
        // as the program: only the scheme list is asked then).
        QStringList arguments { QStringLiteral("--url-schemes") };
        if (!refusal.isEmpty())
            arguments.append(QStringLiteral("velto-test://x"));
        for (const QString& argument : arguments) {
            QProcess velto;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VELTO_HOME"), root);
            env.insert(QStringLiteral("VELTO_PASTEBOARDS"), dir.path() + QStringLiteral("/pasteboards"));
            velto.setProcessEnvironment(env);
            velto.start(QStringLiteral(VELTO_EXECUTABLE), { argument });
            QVERIFY(velto.waitForStarted());
            if (!velto.waitForFinished(20000)) {
                velto.kill();
                velto.waitForFinished(5000);
                QFAIL(qPrintable(argument + QStringLiteral(": the program ran on the data root")));
            }
            const QString out = QString::fromUtf8(velto.readAllStandardOutput());
            const QString error = QString::fromUtf8(velto.readAllStandardError());
            if (refusal.isEmpty()) {
                QCOMPARE(velto.exitCode(), 0);
                QCOMPARE(out.trimmed(), QStringLiteral("wxHisOwnScheme"));
                continue;
            }
            QCOMPARE(velto.exitStatus(), QProcess::NormalExit);
            QVERIFY2(velto.exitCode() != 0, qPrintable(argument));
            QVERIFY2(!out.contains(QStringLiteral("wxHisOwnScheme")), qPrintable(out));
            QVERIFY2(error.startsWith(QStringLiteral("velto: ")) && error.contains(refusal)
                    && error.contains(QDir::cleanPath(root)),
                qPrintable(error));
            // Nothing was made or changed there.
            QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList { QStringLiteral("velto.ini") });
            QCOMPARE(FileModes::mode(root), rootMode & 0777);
            QCOMPARE(FileModes::mode(settings.fileName()), settingsMode);
        }
    }

    // A data root that is no folder at all ends the start the same way.
    void dataRootThatIsNoFolderIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a file") << "file" << QStringLiteral("is not a folder");
        QTest::newRow("a link to nothing")
            << "dangling link" << QStringLiteral("is a link to a folder that does not exist");
    }

    void dataRootThatIsNoFolderIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/root");
        if (kind == QLatin1String("file")) {
            QFile file(root);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
        } else {
            QVERIFY(QFile::link(dir.path() + QStringLiteral("/later"), root));
        }
        QProcess velto;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTO_HOME"), root);
        velto.setProcessEnvironment(env);
        velto.start(QStringLiteral(VELTO_EXECUTABLE), { QStringLiteral("velto-test://x") });
        QVERIFY(velto.waitForStarted());
        QVERIFY(velto.waitForFinished(20000) || (velto.kill(), velto.waitForFinished(5000), false));
        QVERIFY(velto.exitCode() != 0);
        const QString error = QString::fromUtf8(velto.readAllStandardError());
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/later")));
    }
};

QTEST_GUILESS_MAIN(TestDataRoot)
#include "tst_dataroot.moc"
