#include "FileModes.h"
#include "TestHome.h"

#include "config/AppConfig.h"
#include "config/OwnerOnly.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/UserDefaults.h"
#include "store/FmdbHelper.h"
#include "store/MQuellor.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

// Runs the work on a thread of its own; true when it ended within seconds. One still held in
// open() calls of the FIFO is let go (the FIFO opened both ways wakes a reader and a writer) so
// that the test can end.
bool endsWithoutWaiting(const std::function<void()>& work, const QString& fifo)
{
    std::atomic<bool> done = false;
    std::thread thread([&] {
        work();
        done = true;
    });
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, 5000);
    while (!done) {
        ::close(::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK));
        QTest::qWait(50);
    }
    thread.join();
    return ended;
}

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

    // A file of the program's name that another user put where it keeps its data is never opened:
    // not the user database another user made in a Documents folder all may write (he would read
    // the phone number and password hash of a login stored there), not his device identifier in
    // the pasteboard slot, not his log, and not the user defaults in a folder of his put in the data
    // root's place. His file stays as he left it.
    void anotherUsersFileIsNeverOpened_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("user database") << "database";
        QTest::newRow("pasteboard slot") << "pasteboard";
        QTest::newRow("analytics log") << "log";
        QTest::newRow("user defaults in a folder put in the data root's place") << "defaults";
    }

    void anotherUsersFileIsNeverOpened()
    {
        QFETCH(QString, which);
        if (::geteuid() != 0)
            QSKIP("needs root to give a file to another user");
        TestHome home;
        const QString root = AppConfig::dataRoot();
        QString his;
        QByteArray content;
        QString hisDevice;
        if (which == QLatin1String("database")) {
            const QString documents = root + QStringLiteral("/Documents");
            QVERIFY(QDir().mkpath(documents));
            QVERIFY(::chmod(QFile::encodeName(documents).constData(), 0777) == 0);
            his = documents + QStringLiteral("/user.sqlite");
        } else if (which == QLatin1String("pasteboard")) {
            // His device identifier, in the slot his own run of the program wrote.
            MQuellor::resetRunCache();
            hisDevice = MQuellor::getQuellor();
            MQuellor::resetRunCache();
            QVERIFY(QFile::remove(root + QStringLiteral("/UserDefaults.ini")));
            home.reloadAll();
            his = AppConfig::pasteboardDir() + QStringLiteral("/pb-") + MQuellor::slotPrefix + QStringLiteral("0.json");
            QFile slot(his);
            QVERIFY(slot.open(QIODevice::ReadOnly));
            content = slot.readAll();
        } else if (which == QLatin1String("log")) {
            his = root + QStringLiteral("/analytics.log");
            content = "his own lines\n";
        } else {
            // While the program runs, the data root is moved aside and a folder of his put in its
            // place.
            UserDefaults::standardUserDefaults().setObject(QStringLiteral("13800000000"), QStringLiteral("userPhone"));
            QVERIFY(UserDefaults::standardUserDefaults().synchronize());
            QVERIFY(QDir().rename(root, root + QStringLiteral(".moved")));
            QVERIFY(QDir().mkdir(root));
            QVERIFY(::chown(QFile::encodeName(root).constData(), nobody, nobody) == 0);
            QVERIFY(::chmod(QFile::encodeName(root).constData(), 0777) == 0);
            his = root + QStringLiteral("/UserDefaults.ini");
            content = "[General]\nhis=1\n";
        }
        if (hisDevice.isEmpty()) {
            QFile file(his);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QVERIFY(::chown(QFile::encodeName(his).constData(), nobody, nobody) == 0);
        QVERIFY(::chmod(QFile::encodeName(his).constData(), 0666) == 0);

        if (which == QLatin1String("database")) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot open the database .*")));
            QVERIFY(!FmdbHelper().insert({ { QStringLiteral("phonenum"), QStringLiteral("13800000001") },
                { QStringLiteral("password"), QStringLiteral("E10ADC3949BA59ABBE56E057F20F883E") },
                { QStringLiteral("time"), QStringLiteral("1") } }));
        } else if (which == QLatin1String("pasteboard")) {
            QVERIFY(MQuellor::getQuellor() != hisDevice);
            MQuellor::resetRunCache();
        } else if (which == QLatin1String("log")) {
            AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN"));
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^not writing the user defaults .*")));
            auto& defaults = UserDefaults::standardUserDefaults();
            defaults.setObject(QStringLiteral("13800000001"), QStringLiteral("userPhone"));
            QVERIFY(!defaults.synchronize());
            QCoreApplication::processEvents(); // QSettings also writes from the event loop
        }

        QFile file(his);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        QFileInfo info(his);
        QCOMPARE(info.ownerId(), nobody);
        QCOMPARE(FileModes::mode(his), 0666);
        if (which == QLatin1String("defaults"))
            QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList { QStringLiteral("UserDefaults.ini") });
    }

    // A FIFO where the program keeps a file of its own (left there by the user, or by another
    // user in a pasteboard folder he made the moment the program started) never holds the program:
    // the open returns at once and the FIFO is refused. His folder is not used.
    void fifoNeverHoldsTheProgram_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("needsRoot");
        QTest::newRow("pasteboard slot") << "slot" << false;
        QTest::newRow("pasteboard folder another user made after the start, with FIFO slots") << "his folder" << true;
        QTest::newRow("analytics log") << "log" << false;
        QTest::newRow("user defaults") << "defaults" << false;
        QTest::newRow("user database") << "database" << false;
    }

    void fifoNeverHoldsTheProgram()
    {
        QFETCH(QString, which);
        QFETCH(bool, needsRoot);
        if (needsRoot && ::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        TestHome home;
        MQuellor::resetRunCache();
        // The start's check: nothing is there yet but what the program made.
        QCOMPARE(AppConfig::storageRefusal(), QString());
        const QString root = AppConfig::dataRoot();
        const QString boards = qEnvironmentVariable("VELTO_PASTEBOARDS");
        const QString slot = QStringLiteral("/pb-") + MQuellor::slotPrefix + QStringLiteral("0.json");
        QString fifo;
        std::function<void()> work;
        if (which == QLatin1String("slot") || which == QLatin1String("his folder")) {
            if (which == QLatin1String("his folder")) {
                QVERIFY(QDir().mkdir(boards));
                QVERIFY(::chown(QFile::encodeName(boards).constData(), nobody, nobody) == 0);
                QVERIFY(::chmod(QFile::encodeName(boards).constData(), 0777) == 0);
                QTest::ignoreMessage(QtWarningMsg,
                    QRegularExpression(QStringLiteral("^the pasteboard folder .* belongs to user 65534.*")));
            } else {
                QVERIFY(QDir().mkpath(boards));
            }
            fifo = boards + slot;
            work = [] { (void)MQuellor::getQuellor(); };
        } else if (which == QLatin1String("log")) {
            fifo = root + QStringLiteral("/analytics.log");
            work = [] { AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN")); };
        } else if (which == QLatin1String("defaults")) {
            fifo = root + QStringLiteral("/UserDefaults.ini");
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("^cannot read or write the user defaults .*")));
            work = [fifo] { UserDefaults defaults(fifo); };
        } else {
            fifo = AppConfig::documentsDir() + QStringLiteral("/user.sqlite");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot open the database .*")));
            work = [] { (void)FmdbHelper().insert({ { QStringLiteral("phonenum"), QStringLiteral("13800000001") } }); };
        }
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        if (which == QLatin1String("his folder"))
            QVERIFY(::chown(QFile::encodeName(fifo).constData(), nobody, nobody) == 0);

        QVERIFY2(endsWithoutWaiting(work, fifo), "held in open() by the FIFO");
        struct stat info {};
        QVERIFY(::lstat(QFile::encodeName(fifo).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
        if (which == QLatin1String("his folder")) {
            QCOMPARE(QDir(boards).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList { slot.mid(1) });
            QCOMPARE(FileModes::mode(boards), 0777);
        }
        MQuellor::resetRunCache();
    }

    // The data root is checked and held open at the start: when another folder is put at its path
    // afterwards, what the program writes and restricts is in the folder it checked, and the other
    // folder is left as it is.
    void folderSwappedAfterTheCheckIsNotUsed_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("analytics log") << "log";
        QTest::newRow("modes made owner-only") << "modes";
    }

    void folderSwappedAfterTheCheckIsNotUsed()
    {
        QFETCH(QString, which);
        TestHome home;
        const QString root = qEnvironmentVariable("VELTO_HOME");
        const QString checked = root + QStringLiteral(".checked");
        QVERIFY(QDir().mkpath(root));
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0700) == 0);
        writeWithMode(root + QStringLiteral("/UserDefaults.ini"), 0644);
        QCOMPARE(AppConfig::storageRefusal(), QString());

        QVERIFY(QDir().rename(root, checked));
        QVERIFY(QDir().mkdir(root));
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0700) == 0);
        writeWithMode(root + QStringLiteral("/UserDefaults.ini"), 0644);
        if (which == QLatin1String("log")) {
            AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN"));
            QVERIFY(QFile::exists(checked + QStringLiteral("/analytics.log")));
        } else {
            (void)AppConfig::dataRootFolder();
            QCOMPARE(FileModes::mode(checked + QStringLiteral("/UserDefaults.ini")), 0600);
        }
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("UserDefaults.ini") });
        QCOMPARE(FileModes::mode(root + QStringLiteral("/UserDefaults.ini")), 0644);
    }

    // A folder it makes is looked at once made: one that others may write is no private folder.
    void madeFolderIsLookedAtAgain()
    {
        TestHome home;
        const QString folder = home.path() + QStringLiteral("/open");
        OwnerOnly::Walk made = OwnerOnly::openFolder(folder + QStringLiteral("/inner"), true);
        QCOMPARE(made.problem, OwnerOnly::Walk::None);
        QVERIFY(made.folder.isPrivate());
        QCOMPARE(FileModes::mode(folder + QStringLiteral("/inner")), 0700);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        QVERIFY(!OwnerOnly::openFolder(folder, true).folder.isPrivate());
    }

private:
    mode_t previousMask = 022;
};

QTEST_GUILESS_MAIN(TestOwnerOnly)
#include "tst_owneronly.moc"
