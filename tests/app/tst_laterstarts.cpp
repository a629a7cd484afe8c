#include "platform/kit/InstanceLink.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <deque>
#include <thread>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Later starts of the real program on a data root that this test holds as the running program
// would (claimed, listening): they hand over whatever runtime folder they see and while a flood of
// connections lasts, a refused hand-over says why, and an argument that is refused makes nothing.
class TestLaterStarts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        QVERIFY(otherRuntime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }

    void init()
    {
        roots = std::make_unique<QTemporaryDir>();
        QVERIFY(roots->isValid());
        root = roots->path() + QStringLiteral("/home");
        QVERIFY(QDir().mkdir(root));
        QCOMPARE(::chmod(QFile::encodeName(root).constData(), 0700), 0);
    }

    void cleanup()
    {
        if (later.state() != QProcess::NotRunning) {
            later.kill();
            later.waitForFinished(5000);
        }
        roots.reset();
    }

    // Where the link lives follows from the data root alone: a start from a desktop launcher and
    // one from a terminal without the session's runtime folder find the same program.
    void handOverWhateverTheRuntimeFolder_data()
    {
        QTest::addColumn<QString>("laterRuntime"); // "same", "other" or "none"
        QTest::newRow("same runtime folder") << "same";
        QTest::newRow("another runtime folder") << "other";
        QTest::newRow("no runtime folder") << "none";
        QTest::newRow("no display") << "no display";
    }

    void handOverWhateverTheRuntimeFolder()
    {
        QFETCH(QString, laterRuntime);
        InstanceLink link(root);
        QVERIFY(link.claim());
        QVERIFY(link.listen());
        QSignalSpy received(&link, &InstanceLink::received);
        QProcessEnvironment env = environment();
        if (laterRuntime == QLatin1String("other"))
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
        else if (laterRuntime == QLatin1String("none"))
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else if (laterRuntime == QLatin1String("no display"))
            withoutDisplay(env);
        startLater({ QStringLiteral("velto-test://pay/?ret=0") }, env);
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        const QString error = QString::fromUtf8(later.readAllStandardError());
        QVERIFY2(later.exitStatus() == QProcess::NormalExit && later.exitCode() == 0, qPrintable(error));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().value<QList<QUrl>>(),
            QList<QUrl> { QUrl(QStringLiteral("velto-test://pay/?ret=0")) });
    }

    // While connections flood the link, a later start waits its turn and hands over instead of
    // ending at once as if the program did not answer.
    void floodDoesNotEndALaterStart()
    {
        InstanceLink link(root);
        QVERIFY(link.claim());
        QVERIFY(link.listen());
        QSignalSpy received(&link, &InstanceLink::received);
        const QByteArray path = QFile::encodeName(InstanceLink::serverPath(root));
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // Connects as fast as the link takes connections and keeps the newest few hundred open
        // without a word, for as long as the test runs.
        std::atomic<bool> flooding { true };
        std::atomic<int> made { 0 };
        std::thread flood([&]() {
            std::deque<int> open;
            while (flooding) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    break;
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
                    ::close(fd);
                    ::usleep(500);
                    continue;
                }
                ++made;
                open.push_back(fd);
                if (open.size() > 300) {
                    ::close(open.front());
                    open.pop_front();
                }
            }
            for (const int fd : open)
                ::close(fd);
        });
        const auto stop = qScopeGuard([&]() {
            flooding = false;
            flood.join();
        });
        // The flood has taken every place the link keeps for later starts.
        QTRY_VERIFY_WITH_TIMEOUT(made > 200, 20000);

        startLater({ QStringLiteral("velto-test://during-flood") }, environment());
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        const QString error = QString::fromUtf8(later.readAllStandardError());
        QVERIFY2(later.exitStatus() == QProcess::NormalExit && later.exitCode() == 0, qPrintable(error));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().first().value<QList<QUrl>>(),
            QList<QUrl> { QUrl(QStringLiteral("velto-test://during-flood")) });
    }

    // A hand-over the running program refuses is reported as refused, with its reason, not as a
    // program that does not answer; nothing of it is opened.
    void refusedHandOverSaysWhy_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("reason");
        QTest::newRow("URL over 16 KiB")
            << QStringList { QStringLiteral("velto-test://long/") + QString(17 * 1024, 'a') }
            << QStringLiteral("a URL longer than 16 KiB");
        QStringList many;
        for (int i = 0; i < 33; ++i)
            many.append(QStringLiteral("velto-test://n/%1").arg(i));
        QTest::newRow("33 URLs") << many << QStringLiteral("more than 32 URLs");
    }

    void refusedHandOverSaysWhy()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, reason);
        InstanceLink link(root);
        QVERIFY(link.claim());
        QVERIFY(link.listen());
        QSignalSpy received(&link, &InstanceLink::received);
        startLater(urls, environment());
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        const QString error = QString::fromUtf8(later.readAllStandardError());
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QVERIFY(later.exitCode() != 0);
        QVERIFY2(error.contains(QStringLiteral("refused")) && error.contains(reason), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("does not answer")), qPrintable(error));
        QCOMPARE(received.size(), 0);
        // The program goes on taking URLs.
        startLater({ QStringLiteral("velto-test://after") }, environment());
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(received.size(), 1);
    }

    // An argument that is refused ends the start before anything is made: no data root, no lock.
    // It is refused the same way with a display and without one (nothing needs it before).
    void refusedArgumentMakesNothing_data()
    {
        QTest::addColumn<bool>("rootExists");
        QTest::addColumn<bool>("display");
        QTest::newRow("missing data root") << false << true;
        QTest::newRow("empty data root") << true << true;
        QTest::newRow("missing data root, no display") << false << false;
        QTest::newRow("empty data root, no display") << true << false;
    }

    void refusedArgumentMakesNothing()
    {
        QFETCH(bool, rootExists);
        QFETCH(bool, display);
        const QString fresh = roots->path() + QStringLiteral("/fresh");
        if (rootExists)
            QVERIFY(QDir().mkdir(fresh));
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("VELTO_HOME"), fresh);
        if (!display)
            withoutDisplay(env);
        for (const QStringList& arguments :
            { QStringList { QStringLiteral("--bogus") },
                QStringList { QStringLiteral("velto-test://x"), QStringLiteral("--bogus") },
                QStringList { QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--bogus") } }) {
            startLater(arguments, env);
            QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
            const QString error = QString::fromUtf8(later.readAllStandardError());
            QCOMPARE(later.exitStatus(), QProcess::NormalExit);
            QVERIFY2(later.exitCode() == 2, qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("--bogus is not an address velto opens")), qPrintable(error));
            QCOMPARE(QFileInfo::exists(fresh), rootExists);
            if (rootExists)
                QVERIFY(QDir(fresh).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        }
    }

    // A start without a display and without a running program to take over says so and ends with
    // status 1, naming the URL it did not open; so does one whose display does not answer.
    void noDisplayNoProgram_data()
    {
        QTest::addColumn<QString>("display"); // DISPLAY's value; none when empty
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no display") << "" << QStringList() << "neither DISPLAY nor WAYLAND_DISPLAY is set";
        QTest::newRow("no display, a URL") << "" << QStringList { QStringLiteral("velto-test://pay/?ret=0") }
                                           << "neither DISPLAY nor WAYLAND_DISPLAY is set";
        QTest::newRow("a display that does not answer, a URL")
            << ":4242" << QStringList { QStringLiteral("velto-test://pay/?ret=0") }
            << "nothing answers at DISPLAY=:4242";
    }

    void noDisplayNoProgram()
    {
        QFETCH(QString, display);
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QProcessEnvironment env = environment();
        withoutDisplay(env);
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        startLater(arguments, env);
        QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, 30000);
        const QString error = QString::fromUtf8(later.readAllStandardError());
        QVERIFY2(later.exitStatus() == QProcess::NormalExit && later.exitCode() == 1, qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("velto: no display could be opened (") + reason), qPrintable(error));
        for (const QString& url : arguments)
            QVERIFY2(error.contains(QStringLiteral("velto: %1 was not opened").arg(url)), qPrintable(error));
    }

private:
    // As a start from a text console: no display to connect to (Qt would take the X11 one).
    static void withoutDisplay(QProcessEnvironment& env)
    {
        for (const char* name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
            env.remove(QString::fromLatin1(name));
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTO_HOME"), root);
        env.insert(QStringLiteral("VELTO_PASTEBOARDS"), roots->path() + QStringLiteral("/pasteboards"));
        return env;
    }

    void startLater(const QStringList& arguments, const QProcessEnvironment& env)
    {
        later.setProcessEnvironment(env);
        later.start(QStringLiteral(VELTO_EXECUTABLE), arguments);
        QVERIFY(later.waitForStarted());
    }

    QTemporaryDir runtime;
    QTemporaryDir otherRuntime;
    std::unique_ptr<QTemporaryDir> roots;
    QString root;
    QProcess later;
};

QTEST_GUILESS_MAIN(TestLaterStarts)
#include "tst_laterstarts.moc"
