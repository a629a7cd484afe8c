/*
 * Checks the settings store through the instance returned by UserDefaults::standardUserDefaults(),
 * always fetched after a TestHome is made. The tests write keys, read them back, and check how an
 * empty value differs from an absent key. For persistence, a write is flushed with synchronize
 * before home.reloadAll(), and the values are read again through a fresh instance. One test puts a
 * damaged file or a folder at the store's path, then checks the log line, what survives and what
 * each synchronize returns. The last test reads AppConfig values, including one overridden by a
 * written config file.
 */
#include "TestHome.h"

#include "config/AppConfig.h"
#include "platform/kit/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

class TestUserDefaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void absentAndEmptyStayApart()
    {
        TestHome home;
        auto& defaults = UserDefaults::standardUserDefaults();
        // A key that was never written reads as a null string, not as an empty one.
        QVERIFY(defaults.stringForKey(QStringLiteral("Version")).isNull());
        // setObject takes the value first and the key second. An empty string is stored as a
        // value, so the read is non-null but empty.
        defaults.setObject(QStringLiteral(""), QStringLiteral("Version"));
        QVERIFY(!defaults.stringForKey(QStringLiteral("Version")).isNull());
        QVERIFY(defaults.stringForKey(QStringLiteral("Version")).isEmpty());
        // A QVariant holding a null QString removes the key instead, so contains turns false.
        defaults.setObject(QVariant(QString()), QStringLiteral("Version"));
        QVERIFY(!defaults.contains(QStringLiteral("Version")));
    }

    void valuesSurviveANewProcess()
    {
        TestHome home;
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(QStringLiteral("选中"), QStringLiteral("自动登录"));
        defaults.setBool(true, QStringLiteral("notFirstLaunch"));
        // 1700000000123 does not fit in 32 bits, so reading back the same number shows the value
        // keeps all 64 bits.
        defaults.setInteger(1700000000123LL, QStringLiteral("key_last_notice_time"));
        // The write must succeed before the reload, so the reads that follow see the written file.
        QVERIFY(defaults.synchronize());
        home.reloadAll();
        auto& again = UserDefaults::standardUserDefaults();
        QCOMPARE(again.stringForKey(QStringLiteral("自动登录")), QStringLiteral("选中"));
        QVERIFY(again.boolForKey(QStringLiteral("notFirstLaunch")));
        QCOMPARE(again.integerForKey(QStringLiteral("key_last_notice_time")), 1700000000123LL);
    }

    // A file QSettings cannot use gives one log line. What can be read of a damaged file is kept,
    // and a change is written whole over it; a folder in the file's place fails every write until
    // it is gone. Each synchronize answers for its own write, not for an earlier failure.
    void unusableFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QString>("kept");
        // Only kept=yes comes before the malformed lines, and it is the one value expected to be
        // read back.
        QTest::newRow("damaged") << QByteArray("[General]\nkept=yes\n=orphan\n\x01\xff\n[broken\nx=1\n")
                                 << "^damaged user defaults .*/UserDefaults\\.ini" << "yes";
        QTest::newRow("a folder in its place")
            << QByteArray() << "^cannot read or write the user defaults .*/UserDefaults\\.ini" << QString();
    }
    void unusableFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, logLine);
        QFETCH(QString, kept);

        TestHome home;
        const QString path = AppConfig::dataRoot() + QStringLiteral("/UserDefaults.ini");
        // An empty content column marks the row that puts a folder at the path.
        const bool folder = content.isEmpty();
        if (folder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        home.reloadAll();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logLine));
        // With the expected warning ignored, any other warning fails the test, so a second log
        // line about the same file would fail it too.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

        auto& defaults = UserDefaults::standardUserDefaults();
        QCOMPARE(defaults.stringForKey(QStringLiteral("kept")), kept);
        defaults.setObject(QStringLiteral("选中"), QStringLiteral("自动登录"));
        QCOMPARE(defaults.synchronize(), !folder);
        // In the folder row the second call fails as well, so a failed write is tried again and
        // not skipped.
        QCOMPARE(defaults.synchronize(), !folder);
        if (folder) {
            QVERIFY(QDir(path).removeRecursively());
            // Once the folder is gone, this synchronize succeeds even though the earlier ones
            // failed.
            QVERIFY(defaults.synchronize());
        }

        // Read as another program would (Qt shares one copy of a file's content in a process).
        const QString copy = home.path() + QStringLiteral("/copy.ini");
        QVERIFY(QFile::copy(path, copy));
        QSettings written(copy, QSettings::IniFormat);
        // NoError on the copy shows that the written file parses cleanly.
        QCOMPARE(written.status(), QSettings::NoError);
        QCOMPARE(written.value(QStringLiteral("自动登录")).toString(), QStringLiteral("选中"));
        QCOMPARE(written.value(QStringLiteral("kept")).toString(), kept);
    }

    void configFileOverridesDefaults()
    {
        TestHome home;
        QCOMPARE(AppConfig::text(QStringLiteral("keys/envelopeKey")), QStringLiteral("kpt-transfer-routine"));
        home.writeConfig("[servers]\nbusDataBase=http://127.0.0.1:9999/x/\n");
        QCOMPARE(AppConfig::busDataBase(), QStringLiteral("http://127.0.0.1:9999/x/"));
        QCOMPARE(AppConfig::text(QStringLiteral("city/name")), QStringLiteral("沈阳"));
        // A key that no config defines gives an invalid QVariant.
        QVERIFY(!AppConfig::value(QStringLiteral("nothing/here")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
