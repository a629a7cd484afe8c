/*
 * Runs the built program in a child process on data roots and pasteboard folders laid out with
 * chosen owners, modes and links. It checks that an unsafe layout ends the start with a "velto: "
 * message giving the reason and the path, a non-zero status and nothing made or changed, and that
 * a safe layout is used. Each test builds its layout in a QTemporaryDir, points VELTO_HOME and
 * VELTO_PASTEBOARDS at it, starts VELTO_EXECUTABLE, and then compares the output, the exit status
 * and the folder's entries and modes. Rows that give a file to another user need root and are
 * skipped otherwise. The last test checks the same refusal in this process through AppConfig,
 * which is reloaded from the environment and reset by a scope guard.
 */
#include "FileModes.h"

#include "config/AppConfig.h"
#include "pay/RSADataSigner.h"
#include "store/FmdbHelper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owner given to folders, files and links meant to be another user's; the expected refusal
// messages name it as user 65534.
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
    // Each row gives the modes and owners of the data root and of its settings file, and the text
    // the refusal must contain.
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
        // 01777 keeps the sticky bit, and it still does not make a data root that all may write
        // acceptable.
        QTest::newRow("folder all may write, sticky") << 01777 << false << 0644 << false
                                                      << QStringLiteral("others may write");
        // Group write alone is refused with the same words as write by all.
        QTest::newRow("folder its group may write") << 0770 << false << 0644 << false
                                                    << QStringLiteral("others may write");
        QTest::newRow("folder of another user") << 0755 << true << 0644 << true << QStringLiteral("belongs to user");
        // Here the settings file stays the user's, so the refusal comes from the folder's owner
        // alone.
        QTest::newRow("private folder of another user")
            << 0700 << true << 0600 << false << QStringLiteral("belongs to user");
        QTest::newRow("settings all may write") << 0755 << false << 0666 << false << QStringLiteral("others may write");
        QTest::newRow("settings its group may write") << 0750 << false << 0664 << false
                                                      << QStringLiteral("others may write");
        // Nobody else can enter the folder to reach the file.
        QTest::newRow("settings all may write, private folder") << 0700 << false << 0666 << false << QString();
        // The private folder keeps others out, so the refusal comes only from the file's owner.
        QTest::newRow("settings of another user") << 0700 << false << 0644 << true << QStringLiteral("belongs to user");
    }

    // Builds the data root, writes foreignSettings to velto.ini and sets modes and owners. It then
    // runs the program once per argument and checks either the scheme printed from those settings
    // or the refusal with nothing changed.
    void unsafeDataRootIsRefused()
    {
        QFETCH(int, rootMode);
        QFETCH(bool, rootOfAnotherUser);
        QFETCH(int, settingsMode);
        QFETCH(bool, settingsOfAnotherUser);
        QFETCH(QString, refusal);
        // Giving a file to another uid needs root; rows that change only modes run as any user.
        if ((rootOfAnotherUser || settingsOfAnotherUser) && ::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/shared");
        QVERIFY(QDir().mkdir(root));
        QFile settings(root + QStringLiteral("/velto.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(foreignSettings);
        settings.close();
        // Native-encoded paths for the POSIX chmod and chown calls, which take char paths.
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
        // A used data root is tried only with --url-schemes, because a start with a URL would go
        // on to run the program. A refused one is tried with both arguments, and both must stop.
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
            // A process still running after 20 seconds is taken to have accepted the data root; it
            // is killed and reaped before the failure is reported.
            if (!velto.waitForFinished(20000)) {
                velto.kill();
                velto.waitForFinished(5000);
                QFAIL(qPrintable(argument + QStringLiteral(": the program ran on the data root")));
            }
            const QString out = QString::fromUtf8(velto.readAllStandardOutput());
            const QString error = QString::fromUtf8(velto.readAllStandardError());
            if (refusal.isEmpty()) {
                QCOMPARE(velto.exitCode(), 0);
                // The scheme printed comes from the planted settings, which shows they were read
                // from this root.
                QCOMPARE(out.trimmed(), QStringLiteral("wxHisOwnScheme"));
                continue;
            }
            // A crash also gives a non-zero code, so a normal exit is required first.
            QCOMPARE(velto.exitStatus(), QProcess::NormalExit);
            QVERIFY2(velto.exitCode() != 0, qPrintable(argument));
            QVERIFY2(!out.contains(QStringLiteral("wxHisOwnScheme")), qPrintable(out));
            // The message must start with the program's prefix, give the reason and name the root
            // as QDir::cleanPath writes it.
            QVERIFY2(error.startsWith(QStringLiteral("velto: ")) && error.contains(refusal)
                    && error.contains(QDir::cleanPath(root)),
                qPrintable(error));
            // Nothing was made or changed there.
            QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList { QStringLiteral("velto.ini") });
            // The comparison takes FileModes::mode as the permission bits alone, so the sticky
            // row's 01777 is expected as 0777.
            QCOMPARE(FileModes::mode(root), rootMode & 0777);
            QCOMPARE(FileModes::mode(settings.fileName()), settingsMode);
        }
    }

    // What lies inside the data root and above it, and the pasteboard folder: each folder the
    // program keeps private data in must be the user's and written by him alone, the folders
    // above the data root written by no one but him and root (a sticky one such as /tmp aside),
    // and no file of the program's names may be another user's. Otherwise the start ends with the
    // reason before anything is read or made, and another user's file is left as it is.
    void unsafeLayoutIsRefused_data()
    {
        // layout picks a case in unsafeLayoutIsRefused. refusal may hold %1 to %4, which are
        // filled there with the data root, its parent, the pasteboard folder and the temporary
        // folder.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("needsRoot");
        QTest::addColumn<QString>("refusal"); // empty: the data root is used
        QTest::newRow("own folders") << "own" << false << QString();
        // A sticky folder above the data root that all may write is accepted.
        QTest::newRow("sticky folder above, all may write") << "sticky above" << false << QString();
        QTest::newRow("Documents all may write, another user's database in it")
            << "documents" << true << QStringLiteral("others may write the folder %1/Documents (mode 0777)");
        QTest::newRow("another user's database in a private Documents")
            << "his database" << true << QStringLiteral("%1/Documents/user.sqlite belongs to user 65534");
        QTest::newRow("another user's user defaults")
            << "his defaults" << true << QStringLiteral("%1/UserDefaults.ini belongs to user 65534");
        QTest::newRow("instance all may write") << "instance" << false
                                                << QStringLiteral("others may write the folder %1/instance");
        // Mode 02775 also sets set-group-id, which does not change the result: group write is
        // refused.
        QTest::newRow("folder above its group may write")
            << "group above" << false << QStringLiteral("others may write the folder %2 above the data root %1");
        QTest::newRow("folder above of another user")
            << "his above" << true << QStringLiteral("the folder %2 above the data root %1 belongs to user 65534");
        // The link sits in the group-writable folder, so that folder, and not the real parent, is
        // named as %2.
        QTest::newRow("link to the data root in a folder its group may write")
            << "link in group folder" << false << QStringLiteral("others may write the folder %2 above the data root");
        QTest::newRow("pasteboard folder of another user, all may write, with his slot")
            << "his pasteboards" << true << QStringLiteral("the pasteboard folder %3 belongs to user 65534");
        QTest::newRow("another user's slot in the own pasteboard folder")
            << "his slot" << true << QStringLiteral("%3/pb-org.VLTQuellor.slot.0.json belongs to user 65534");
        // He could turn his link to a folder of his own between the check and the use.
        QTest::newRow("data root reached through another user's link")
            << "his link" << true << QStringLiteral("the data root %1 is reached through the link %1 of user 65534");
        // The pasteboard folder's path passes through dir/boards, a link that another user owns.
        QTest::newRow("pasteboard folder reached through another user's link")
            << "his link to pasteboards" << true
            << QStringLiteral("the pasteboard folder %3 is reached through the link %4/boards of user 65534");
        QTest::newRow("pasteboard folder in a folder its group may write")
            << "group above pasteboards" << false
            << QStringLiteral("others may write the folder %4/boards above the pasteboard folder %3");
        QTest::newRow("pasteboard folder in a folder of another user")
            << "his above pasteboards" << true
            << QStringLiteral("the folder %4/boards above the pasteboard folder %3 belongs to user 65534");
    }

    // Lays out dir/above/home as the data root and dir/pasteboards, then changes one part as the
    // layout says. It runs the program once and checks the refusal text, that the real data root's
    // entries are as before, and that any file made for another user is untouched.
    void unsafeLayoutIsRefused()
    {
        QFETCH(QString, layout);
        QFETCH(bool, needsRoot);
        QFETCH(QString, refusal);
        if (needsRoot && ::geteuid() != 0)
            QSKIP("needs root to give a folder or a file to another user");
        QTemporaryDir dir;
        const QString above = dir.path() + QStringLiteral("/above");
        QString root = above + QStringLiteral("/home");
        QString boards = dir.path() + QStringLiteral("/pasteboards");
        QVERIFY(QDir().mkpath(root));
        QVERIFY(QDir().mkpath(boards));
        // Fixed modes keep the base layout from depending on the umask; 0755 for the root and 0700
        // for the pasteboards are accepted.
        QCOMPARE(::chmod(QFile::encodeName(root).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(boards).constData(), 0700), 0);
        // make creates a file when the path has one of these suffixes and a folder otherwise.
        const auto make = [](const QString& path, int mode, bool his) {
            if (path.endsWith(QLatin1String(".sqlite")) || path.endsWith(QLatin1String(".ini"))
                || path.endsWith(QLatin1String(".json")) || path.endsWith(QLatin1String(".txt"))) {
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly))
                    return false;
                file.write("his\n");
            } else if (!QDir().mkpath(path)) {
                return false;
            }
            const QByteArray native = QFile::encodeName(path);
            // The owner is changed only when his is set, and before the mode; any step that fails
            // makes the result false.
            return (!his || ::chown(native.constData(), nobody, nobody) == 0)
                && ::chmod(native.constData(), mode_t(mode)) == 0;
        };
        // One of the user's own files: the data root's mode is left alone.
        QVERIFY(make(root + QStringLiteral("/notes.txt"), 0644, false));
        // Path of the one file given to another user, checked at the end; it stays empty for
        // layouts that have none.
        QString hisFile;
        if (layout == QLatin1String("own")) {
            QVERIFY(make(root + QStringLiteral("/Documents"), 0700, false));
        } else if (layout == QLatin1String("sticky above")) {
            QVERIFY(make(above, 01777, false));
        } else if (layout == QLatin1String("documents")) {
            QVERIFY(make(root + QStringLiteral("/Documents"), 0777, false));
            QVERIFY(make(hisFile = root + QStringLiteral("/Documents/user.sqlite"), 0666, true));
        } else if (layout == QLatin1String("his database")) {
            QVERIFY(make(root + QStringLiteral("/Documents"), 0700, false));
            QVERIFY(make(hisFile = root + QStringLiteral("/Documents/user.sqlite"), 0666, true));
        } else if (layout == QLatin1String("his defaults")) {
            QVERIFY(make(hisFile = root + QStringLiteral("/UserDefaults.ini"), 0666, true));
        } else if (layout == QLatin1String("instance")) {
            QVERIFY(make(root + QStringLiteral("/instance"), 0777, false));
        } else if (layout == QLatin1String("group above")) {
            QVERIFY(make(above, 02775, false));
        } else if (layout == QLatin1String("his above")) {
            QVERIFY(make(above, 0755, true));
        } else if (layout == QLatin1String("link in group folder")) {
            const QString shared = dir.path() + QStringLiteral("/shared");
            QVERIFY(make(shared, 02775, false));
            // QFile::link(target, link) makes shared/home point at the real data root, and from
            // then on root is named through that link.
            QVERIFY(QFile::link(root, shared + QStringLiteral("/home")));
            root = shared + QStringLiteral("/home");
        } else if (layout == QLatin1String("his pasteboards")) {
            QVERIFY(make(boards, 0777, true));
            QVERIFY(make(hisFile = boards + QStringLiteral("/pb-org.VLTQuellor.slot.0.json"), 0666, true));
        } else if (layout == QLatin1String("his slot")) {
            QVERIFY(make(hisFile = boards + QStringLiteral("/pb-org.VLTQuellor.slot.0.json"), 0666, true));
        } else if (layout == QLatin1String("his link")) {
            const QString link = dir.path() + QStringLiteral("/link");
            QVERIFY(QFile::link(root, link));
            // lchown changes the link's own owner, where chown would follow the link to the data
            // root.
            QCOMPARE(::lchown(QFile::encodeName(link).constData(), nobody, nobody), 0);
            root = link;
        } else if (layout.endsWith(QLatin1String("pasteboards"))) {
            const QString above = dir.path() + QStringLiteral("/boards");
            if (layout == QLatin1String("his link to pasteboards")) {
                // section(…, 0, -2) drops the last part of the path, so dir/boards links to dir
                // itself and dir/boards/pasteboards reaches the same folder.
                QVERIFY(QFile::link(boards.section(QLatin1Char('/'), 0, -2), above));
                QCOMPARE(::lchown(QFile::encodeName(above).constData(), nobody, nobody), 0);
            } else {
                const bool his = layout == QLatin1String("his above pasteboards");
                // With his set, boards is given to nobody with mode 0755; otherwise it stays the
                // user's with group write, 02775.
                QVERIFY(make(above, his ? 0755 : 02775, his));
                QVERIFY(make(above + QStringLiteral("/pasteboards"), 0700, false));
            }
            boards = above + QStringLiteral("/pasteboards");
        }
        // The real folder behind any link, so the entries are listed where the program would
        // write.
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        const QStringList entriesBefore
            = QDir(realRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        QProcess velto;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTO_HOME"), root);
        env.insert(QStringLiteral("VELTO_PASTEBOARDS"), boards);
        velto.setProcessEnvironment(env);
        velto.start(QStringLiteral(VELTO_EXECUTABLE),
            { refusal.isEmpty() ? QStringLiteral("--url-schemes") : QStringLiteral("velto-test://x") });
        QVERIFY(velto.waitForStarted());
        if (!velto.waitForFinished(20000)) {
            velto.kill();
            velto.waitForFinished(5000);
            QFAIL("the program ran on the data root");
        }
        const QString error = QString::fromUtf8(velto.readAllStandardError());
        QCOMPARE(velto.exitStatus(), QProcess::NormalExit);
        if (refusal.isEmpty()) {
            QVERIFY2(velto.exitCode() == 0, qPrintable(error));
            return;
        }
        // For example, with dir at /tmp/x, %1 becomes /tmp/x/above/home and %2 /tmp/x/above. In
        // the link layouts %1 is the link's path, not the real folder.
        const QString expected = QString(refusal)
                                     .replace(QStringLiteral("%1"), root)
                                     .replace(QStringLiteral("%2"), QFileInfo(root).path())
                                     .replace(QStringLiteral("%3"), boards)
                                     .replace(QStringLiteral("%4"), dir.path());
        // Refusals here must exit with code 1 exactly.
        QCOMPARE(velto.exitCode(), 1);
        QVERIFY2(error.startsWith(QStringLiteral("velto: ")) && error.contains(expected),
            qPrintable(error + QStringLiteral("\nexpected: ") + expected));
        // Nothing was made there, and another user's file is as he left it.
        QCOMPARE(QDir(realRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            entriesBefore);
        if (!hisFile.isEmpty()) {
            QFile file(hisFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("his\n"));
            // The mode and owner are unchanged: the program neither restricted the file nor took
            // it over.
            QCOMPARE(FileModes::mode(hisFile), 0666);
            QCOMPARE(QFileInfo(hisFile).ownerId(), nobody);
        }
    }

    // A data root that is no folder at all ends the start the same way.
    void dataRootThatIsNoFolderIsRefused_data()
    {
        // kind chooses a plain file or a dangling link at the data root's path.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a file") << "file" << QStringLiteral("is not a folder");
        QTest::newRow("a link to nothing")
            << "dangling link" << QStringLiteral("is a link to a folder that does not exist");
    }

    // Makes dir/root a plain file or a link to dir/later, which does not exist, and starts the
    // program with a URL.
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
            // The link's target is never made, so the last check shows the program created nothing
            // through the link.
            QVERIFY(QFile::link(dir.path() + QStringLiteral("/later"), root));
        }
        QProcess velto;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTO_HOME"), root);
        velto.setProcessEnvironment(env);
        velto.start(QStringLiteral(VELTO_EXECUTABLE), { QStringLiteral("velto-test://x") });
        QVERIFY(velto.waitForStarted());
        // On a timeout the comma expression kills and reaps the process and yields false, so
        // QVERIFY fails only after that cleanup.
        QVERIFY(velto.waitForFinished(20000) || (velto.kill(), velto.waitForFinished(5000), false));
        QVERIFY(velto.exitCode() != 0);
        const QString error = QString::fromUtf8(velto.readAllStandardError());
        QVERIFY2(error.contains(refusal), qPrintable(error));
        // A folder at dir/later would mean the start followed the link and made its target.
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/later")));
    }

    // A data root that may not be used hands no path to any caller, and nothing is made in it:
    // its folders are closed and every path in them is empty, so no store or key file can be
    // written by a path of their own.
    void refusedDataRootHandsOutNoPath_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("others may write the data root") << "open root";
        QTest::newRow("others may write its Documents") << "open documents";
    }

    // Runs in this process: sets the environment, reloads AppConfig and checks that every accessor
    // refuses.
    void refusedDataRootHandsOutNoPath()
    {
        QFETCH(QString, layout);
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/shared");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Documents")));
        // Each row opens one folder to others: either the root itself or its Documents.
        const QString open = layout == QLatin1String("open root") ? root : root + QStringLiteral("/Documents");
        QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
        qputenv("VELTO_HOME", QFile::encodeName(root));
        qputenv("VELTO_PASTEBOARDS", QFile::encodeName(dir.path() + QStringLiteral("/pasteboards")));
        // The variables are set before the reload so that the reload sees them.
        AppConfig::reload();
        // The guard clears the variables and reloads again when the test returns, even after a
        // failed check, so that later tests do not inherit the refused root.
        const auto reset = qScopeGuard([] {
            qunsetenv("VELTO_HOME");
            qunsetenv("VELTO_PASTEBOARDS");
            AppConfig::reload();
        });
        QVERIFY(!AppConfig::storageRefusal().isEmpty());
        QVERIFY(!AppConfig::dataRootFolder().isOpen());
        QCOMPARE(AppConfig::dataRoot(), QString());
        QCOMPARE(AppConfig::documentsDir(), QString());
        QCOMPARE(FmdbHelper::databasePath(), QString());
        QCOMPARE(RSADataSigner::keyFilePath(), QString());
        // With the root refused, the key file cannot be written, and this exact warning is
        // expected.
        QTest::ignoreMessage(QtWarningMsg, "rsa_private write error : key file not written");
        // An empty signature shows that signing stops when the key cannot be stored.
        QCOMPARE(RSADataSigner(QStringLiteral("bm90IGEga2V5")).signString(QStringLiteral("text")), QString());
        // Documents stays empty: neither the database nor the key file was made there by a path of
        // their own.
        QCOMPARE(QDir(root + QStringLiteral("/Documents")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestDataRoot)
#include "tst_dataroot.moc"
