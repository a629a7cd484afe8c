#include "FileModes.h"
#include "TestHome.h"

#include "config/AppConfig.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/UserDefaults.h"
#include "store/MQuellor.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {

void writeWithMode(const QString& path, int mode)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old\n");
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
}

} // namespace

// Whatever the umask, what the application writes in its data root and its pasteboard folder is
// its owner's only (files 0600, folders 0700), and so becomes what an earlier version left there.
class TestOwnerOnly : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { previousMask = ::umask(022); }
    void cleanupTestCase() { ::umask(previousMask); }

    void writtenFilesAreOwnerOnly()
    {
        TestHome home;
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(QStringLiteral("13800000001"), QStringLiteral("userPhone"));
        QVERIFY(defaults.synchronize());
        defaults.setObject(QStringLiteral("13800000002"), QStringLiteral("userPhone"));
        QVERIFY(defaults.synchronize()); // a rewrite keeps the mode
        AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN"));
        AppConfig::documentsDir();
        auto board = Pasteboard::pasteboardWithName(QStringLiteral("org.VLTQuellor.slot.3"), true);
        QVERIFY(board);
        QVERIFY(board->setData("record", QStringLiteral("org.VLTQuellor")));
        QVERIFY(!MQuellor::getQuellor().isEmpty()); // the identifier's own writes, both places

        const QString root = AppConfig::dataRoot();
        QVERIFY(QFile::exists(root + QStringLiteral("/UserDefaults.ini")));
        QVERIFY(QFile::exists(root + QStringLiteral("/analytics.log")));
        QVERIFY(QFileInfo(root + QStringLiteral("/Documents")).isDir());
        QVERIFY(!QDir(AppConfig::pasteboardDir()).isEmpty());
        QCOMPARE(FileModes::notOwnerOnly(root), QStringList());
        QCOMPARE(FileModes::notOwnerOnly(AppConfig::pasteboardDir()), QStringList());
    }

    void filesWrittenBeforeAreRestricted()
    {
        TestHome home;
        const QString root = qEnvironmentVariable("VELTO_HOME");
        const QString boards = qEnvironmentVariable("VELTO_PASTEBOARDS");
        for (const QString& dir : { root, root + QStringLiteral("/Documents"), boards }) {
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        }
        writeWithMode(root + QStringLiteral("/UserDefaults.ini"), 0644);
        writeWithMode(root + QStringLiteral("/analytics.log"), 0666);
        writeWithMode(root + QStringLiteral("/Documents/user.sqlite"), 0644);
        writeWithMode(boards + QStringLiteral("/pb-org.VLTQuellor.slot.0.json"), 0644);
        QVERIFY(!FileModes::notOwnerOnly(root).isEmpty());

        home.reloadAll(); // a new process starts
        QCOMPARE(AppConfig::dataRoot(), root);
        QCOMPARE(FileModes::notOwnerOnly(root), QStringList());
        QCOMPARE(AppConfig::pasteboardDir(), boards);
        QCOMPARE(FileModes::notOwnerOnly(boards), QStringList());
        // Their contents are kept.
        QFile kept(root + QStringLiteral("/Documents/user.sqlite"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old\n"));
    }

private:
    mode_t previousMask = 022;
};

QTEST_GUILESS_MAIN(TestOwnerOnly)
#include "tst_owneronly.moc"
