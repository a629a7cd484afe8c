#include "TestHome.h"

#include "config/AppConfig.h"
#include "platform/kit/UserDefaults.h"

#include <QtTest>

class TestUserDefaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void absentAndEmptyStayApart()
    {
        TestHome home;
        auto& defaults = UserDefaults::standardUserDefaults();
        QVERIFY(defaults.stringForKey(QStringLiteral("Version")).isNull());
        defaults.setObject(QStringLiteral(""), QStringLiteral("Version"));
        QVERIFY(!defaults.stringForKey(QStringLiteral("Version")).isNull());
        QVERIFY(defaults.stringForKey(QStringLiteral("Version")).isEmpty());
        defaults.setObject(QVariant(QString()), QStringLiteral("Version"));
        QVERIFY(!defaults.contains(QStringLiteral("Version")));
    }

    void valuesSurviveANewProcess()
    {
        TestHome home;
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(QStringLiteral("选中"), QStringLiteral("自动登录"));
        defaults.setBool(true, QStringLiteral("notFirstLaunch"));
        defaults.setInteger(1700000000123LL, QStringLiteral("key_last_notice_time"));
        QVERIFY(defaults.synchronize());
        home.reloadAll();
        auto& again = UserDefaults::standardUserDefaults();
        QCOMPARE(again.stringForKey(QStringLiteral("自动登录")), QStringLiteral("选中"));
        QVERIFY(again.boolForKey(QStringLiteral("notFirstLaunch")));
        QCOMPARE(again.integerForKey(QStringLiteral("key_last_notice_time")), 1700000000123LL);
    }

    void configFileOverridesDefaults()
    {
        TestHome home;
        QCOMPARE(AppConfig::text(QStringLiteral("keys/envelopeKey")), QStringLiteral("kpt-transfer-routine"));
        home.writeConfig("[servers]\nbusDataBase=http://127.0.0.1:9999/x/\n");
        QCOMPARE(AppConfig::busDataBase(), QStringLiteral("http://127.0.0.1:9999/x/"));
        QCOMPARE(AppConfig::text(QStringLiteral("city/name")), QStringLiteral("沈阳"));
        QVERIFY(!AppConfig::value(QStringLiteral("nothing/here")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
