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
    // Readable as it is by every file the test writes (the user defaults are INI text).
    file.write(path.endsWith(QLatin1String(".ini")) ? "[General]\nold=1\n" : "old\n");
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

    // A data root or a pasteboard folder set to a folder the user already had (a home folder): the
    // program's own files there become owner-only, and nothing it did not make changes its mode,
    // through a link neither; a folder of the same name as its own (Documents) holding the user's
    // files keeps its mode too.
    void foreignFilesKeepTheirModes_data()
    {
        QTest::addColumn<QString>("rootKind"); // "folder" or "link" (VELTO_HOME names a link to it)
        QTest::addColumn<QString>("which"); // "data root" or "pasteboards"
        QTest::newRow("existing folder as data root") << "folder" << "data root";
        QTest::newRow("link to a folder as data root") << "link" << "data root";
        QTest::newRow("existing folder as pasteboard folder") << "folder" << "pasteboards";
        QTest::newRow("link to a folder as pasteboard folder") << "link" << "pasteboards";
    }

    void foreignFilesKeepTheirModes()
    {
        QFETCH(QString, rootKind);
        QFETCH(QString, which);
        TestHome home;
        const QString folder = home.path() + QStringLiteral("/user");
        // What the user keeps there, with the modes he gave it.
        const QList<std::pair<QString, int>> foreign {
            { QString(), 0755 },
            { QStringLiteral("/run.sh"), 0755 },
            { QStringLiteral("/shared.txt"), 0644 },
            { QStringLiteral("/notes"), 0755 },
            { QStringLiteral("/notes/a.txt"), 0644 },
            { QStringLiteral("/Documents"), 0755 },
            { QStringLiteral("/Documents/letter.txt"), 0664 },
        };
        for (const auto& [name, mode] : foreign) {
            if (name.isEmpty() || name == QLatin1String("/notes") || name == QLatin1String("/Documents"))
                QVERIFY(QDir().mkpath(folder + name));
            else
                writeWithMode(folder + name, mode);
        }
        for (const auto& [name, mode] : foreign)
            QVERIFY(::chmod(QFile::encodeName(folder + name).constData(), mode_t(mode)) == 0);
        // Files the program made in an earlier version, with the umask's mode.
        writeWithMode(folder + QStringLiteral("/UserDefaults.ini"), 0644);
        writeWithMode(folder + QStringLiteral("/Documents/user.sqlite"), 0644);
        writeWithMode(folder + QStringLiteral("/pb-org.VLTQuellor.slot.0.json"), 0644);
        QString named = folder;
        if (rootKind == QLatin1String("link")) {
            named = home.path() + QStringLiteral("/link");
            QVERIFY(QFile::link(folder, named));
        }
        qputenv(which == QLatin1String("data root") ? "VELTO_HOME" : "VELTO_PASTEBOARDS", QFile::encodeName(named));

        home.reloadAll(); // a new process starts and writes its files
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(QStringLiteral("13800000001"), QStringLiteral("userPhone"));
        QVERIFY(defaults.synchronize());
        AppConfig::documentsDir();
        auto board = Pasteboard::pasteboardWithName(QStringLiteral("org.VLTQuellor.slot.1"), true);
        QVERIFY(board);
        QVERIFY(board->setData("record", QStringLiteral("org.VLTQuellor")));

        for (const auto& [name, mode] : foreign)
            QVERIFY2(FileModes::mode(folder + name) == mode,
                qPrintable(QStringLiteral("%1 is %2").arg(folder + name).arg(FileModes::mode(folder + name), 4, 8)));
        if (which == QLatin1String("data root")) {
            QCOMPARE(FileModes::mode(folder + QStringLiteral("/UserDefaults.ini")), 0600);
            QCOMPARE(FileModes::mode(folder + QStringLiteral("/Documents/user.sqlite")), 0600);
            QCOMPARE(FileModes::mode(folder + QStringLiteral("/pb-org.VLTQuellor.slot.0.json")), 0644);
        } else {
            QCOMPARE(FileModes::mode(folder + QStringLiteral("/pb-org.VLTQuellor.slot.0.json")), 0600);
            QCOMPARE(FileModes::mode(folder + QStringLiteral("/pb-org.VLTQuellor.slot.1.json")), 0600);
            QCOMPARE(FileModes::mode(folder + QStringLiteral("/UserDefaults.ini")), 0644);
        }
        QVERIFY(QFileInfo(named).isSymLink() == (rootKind == QLatin1String("link")));
    }

private:
    mode_t previousMask = 022;
};

QTEST_GUILESS_MAIN(TestOwnerOnly)
#include "tst_owneronly.moc"
