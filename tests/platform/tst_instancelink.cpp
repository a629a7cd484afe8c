#include "platform/kit/InstanceLink.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>
#include <ctime>

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The link between a running program and later starts on the same data root, driven from this
// process: the later start's side runs on its own thread (it blocks), and stray peers talk to the
// socket through Qt's own local socket.
class TestInstanceLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QVERIFY(roots.isValid());
    }

    void cleanup() { QFile::remove(socketPath()); }

    // URLs reach the running program in order; the socket is its owner's alone and goes with it.
    void urlsReachTheRunningProgram()
    {
        {
            InstanceLink link(root());
            QVERIFY(link.listen());
            QVERIFY(link.isListening());
            struct stat info {};
            QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &info), 0);
            QVERIFY(S_ISSOCK(info.st_mode));
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            QCOMPARE(info.st_uid, ::geteuid());
            // Nothing is left beside the socket from putting it in place.
            const QDir folder = QFileInfo(socketPath()).dir();
            QCOMPARE(folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                QStringList { QFileInfo(socketPath()).fileName() });

            QSignalSpy received(&link, &InstanceLink::received);
            QVERIFY(send({ QStringLiteral("velto-test://pay/?ret=0"), QStringLiteral("velto-test://b?x=%E4%B8%AD") }));
            QCOMPARE(received.size(), 1);
            const auto urls = received.first().first().value<QList<QUrl>>();
            QCOMPARE(urls, (QList<QUrl> { QUrl(QStringLiteral("velto-test://pay/?ret=0")),
                               QUrl(QStringLiteral("velto-test://b?x=%E4%B8%AD")) }));
            // A plain later start brings the program forward with no URL.
            QVERIFY(send({}));
            QCOMPARE(received.size(), 2);
            QVERIFY(received.last().first().value<QList<QUrl>>().isEmpty());
        }
        QVERIFY(!QFile::exists(socketPath()));
        QVERIFY(!send({ QStringLiteral("velto-test://pay/?ret=0") }, 300));
    }

    // The socket lies where no other user can be first and where every start finds it, whatever
    // runtime folder it sees: the private folder "instance" in the data root; when that folder is
    // not this user's own 0700 folder there is no link.
    void linkLivesInAPrivateFolder_data()
    {
        QTest::addColumn<int>("runtimeMode"); // -1: no runtime folder
        QTest::addColumn<bool>("runtimeOfAnotherUser");
        QTest::addColumn<int>("instanceFolderMode"); // -1: none yet
        QTest::addColumn<bool>("instanceFolderOfAnotherUser");
        QTest::addColumn<QString>("expected"); // "data root" or "none"
        QTest::newRow("own runtime folder") << 0700 << false << -1 << false << "data root";
        QTest::newRow("runtime folder others may enter") << 0711 << false << -1 << false << "data root";
        QTest::newRow("no runtime folder") << -1 << false << -1 << false << "data root";
        QTest::newRow("runtime folder of another user") << 0700 << true << -1 << false << "data root";
        QTest::newRow("data root's folder of another user") << -1 << false << 0700 << true << "none";
        QTest::newRow("data root's folder others may enter") << 0700 << false << 0755 << false << "none";
    }

    void linkLivesInAPrivateFolder()
    {
        QFETCH(int, runtimeMode);
        QFETCH(bool, runtimeOfAnotherUser);
        QFETCH(int, instanceFolderMode);
        QFETCH(bool, instanceFolderOfAnotherUser);
        QFETCH(QString, expected);
        if ((runtimeOfAnotherUser || instanceFolderOfAnotherUser) && ::geteuid() != 0)
            QSKIP("needs root to make a folder of another user");
        QTemporaryDir otherRuntime;
        QTemporaryDir dataRoot;
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&]() { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
        if (runtimeMode < 0) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            QCOMPARE(::chmod(QFile::encodeName(otherRuntime.path()).constData(), mode_t(runtimeMode)), 0);
            if (runtimeOfAnotherUser)
                QCOMPARE(::chown(QFile::encodeName(otherRuntime.path()).constData(), 65534, 65534), 0);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(otherRuntime.path()));
        }
        const QString instanceFolder = dataRoot.path() + QStringLiteral("/instance");
        if (instanceFolderMode >= 0) {
            QVERIFY(QDir().mkdir(instanceFolder));
            QCOMPARE(::chmod(QFile::encodeName(instanceFolder).constData(), mode_t(instanceFolderMode)), 0);
            if (instanceFolderOfAnotherUser)
                QCOMPARE(::chown(QFile::encodeName(instanceFolder).constData(), 65534, 65534), 0);
        }

        InstanceLink link(dataRoot.path());
        const QString path = InstanceLink::serverPath(dataRoot.path());
        if (expected == QLatin1String("none")) {
            QVERIFY(path.isEmpty());
            QVERIFY(!link.listen());
            QVERIFY(link.claim());
            QVERIFY(!InstanceLink::sendToRunning(dataRoot.path(), {}, 300));
            return;
        }
        QVERIFY(link.claim());
        const QString folder = QFileInfo(path).path();
        QCOMPARE(folder, instanceFolder);
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, ::geteuid());
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        QVERIFY(link.listen());
        QSignalSpy received(&link, &InstanceLink::received);
        std::atomic<int> result { -1 };
        std::thread later([&]() {
            result = InstanceLink::sendToRunning(dataRoot.path(), { QStringLiteral("velto-test://here") }) ? 1 : 0;
        });
        QTRY_VERIFY_WITH_TIMEOUT(result >= 0, 10000);
        later.join();
        QCOMPARE(result.load(), 1);
        QTRY_COMPARE(received.size(), 1);
    }

    // The data root is held by one program at a time, until it goes; other data roots are apart.
    void claimHoldsTheDataRoot()
    {
        QTemporaryDir otherRoot;
        {
            InstanceLink first(root());
            QVERIFY(first.claim());
            QVERIFY(first.claim());
            InstanceLink second(root());
            QVERIFY(!second.claim());
            // Whatever runtime folder a start sees (a desktop session, a remote shell).
            const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
            qunsetenv("XDG_RUNTIME_DIR");
            InstanceLink withoutRuntime(root());
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
            QVERIFY(!withoutRuntime.claim());
            InstanceLink elsewhere(otherRoot.path());
            QVERIFY(elsewhere.claim());
        }
        InstanceLink next(root());
        QVERIFY(next.claim());
    }

    // A later start that finds the program still starting (not listening yet) waits for it.
    void laterStartWaitsForTheListener()
    {
        InstanceLink link(root());
        QVERIFY(link.claim());
        QSignalSpy received(&link, &InstanceLink::received);
        QTimer::singleShot(200, &link, [&link]() { link.listen(); });
        QVERIFY(send({ QStringLiteral("velto-test://late") }));
        QVERIFY(link.isListening());
        QCOMPARE(received.size(), 1);
    }

    // Thousands of connections at once are cut off as they come: the program keeps a few
    // descriptors for them, drains the backlog and takes URLs again once the flood is gone.
    void floodOfConnectionsIsCutOff()
    {
        constexpr int flood = 2000;
        InstanceLink link(root());
        QVERIFY(link.listen());
        QSignalSpy received(&link, &InstanceLink::received);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        int report[2];
        QCOMPARE(::pipe(report), 0);
        const int before = openDescriptors();
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Connects as fast as the backlog lets it, holds every connection and says nothing;
            // reports how many it made.
            const rlimit limit { flood + 64, flood + 64 };
            ::setrlimit(RLIMIT_NOFILE, &limit);
            int made = 0;
            const std::time_t end = std::time(nullptr) + 60;
            while (made < flood && std::time(nullptr) < end) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (fd < 0)
                    break;
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
                    ++made;
                    continue;
                }
                ::close(fd);
                if (errno != EAGAIN)
                    break;
                ::usleep(1000);
            }
            [[maybe_unused]] const ssize_t written = ::write(report[1], &made, sizeof(made));
            ::pause();
            ::_exit(0);
        }
        ::close(report[1]);
        bool ended = false;
        const auto endFlood = [&]() {
            if (std::exchange(ended, true))
                return;
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(report[0]);
        };
        const auto stop = qScopeGuard(endFlood);
        int most = before;
        QVERIFY(QTest::qWaitFor([&]() {
            most = qMax(most, openDescriptors());
            pollfd entry { report[0], POLLIN, 0 };
            return ::poll(&entry, 1, 0) > 0;
        }, 90000));
        int made = 0;
        QCOMPARE(::read(report[0], &made, sizeof(made)), ssize_t(sizeof(made)));
        QCOMPARE(made, flood);
        QVERIFY2(most <= before + 16,
            qPrintable(QStringLiteral("%1 descriptors open, %2 before").arg(most).arg(before)));
        endFlood();
        QVERIFY(send({ QStringLiteral("velto-test://after") }));
        QCOMPARE(received.size(), 1);
    }

    // With every place for later starts taken by peers that say nothing, a connection whose
    // message is not there yet is told "busy" (its start tries again), and a later start whose
    // message is there is served at once.
    void fullLinkAnswersBusy()
    {
        InstanceLink link(root());
        QVERIFY(link.listen());
        QSignalSpy received(&link, &InstanceLink::received);
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < 8; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            silent.back()->connectToServer(socketPath());
            QVERIFY(silent.back()->waitForConnected(3000));
        }
        QCoreApplication::processEvents();
        QLocalSocket waiting;
        waiting.connectToServer(socketPath());
        QVERIFY(waiting.waitForConnected(3000));
        QByteArray answer;
        QVERIFY(QTest::qWaitFor([&]() {
            answer += waiting.readAll();
            return waiting.state() == QLocalSocket::UnconnectedState;
        }, 10000));
        answer += waiting.readAll();
        QCOMPARE(answer, QByteArray("busy\n"));
        QVERIFY(send({ QStringLiteral("velto-test://while-full") }));
        QCOMPARE(received.size(), 1);
        for (const auto& peer : silent)
            QCOMPARE(peer->state(), QLocalSocket::ConnectedState);
    }

    // A program that died left its socket file: the next one takes the path over.
    void staleSocketIsTakenOver()
    {
        const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath());
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        QCOMPARE(::listen(dead, 1), 0);
        ::close(dead);
        QVERIFY(QFile::exists(socketPath()));

        InstanceLink link(root());
        QVERIFY(link.listen());
        QSignalSpy received(&link, &InstanceLink::received);
        QVERIFY(send({ QStringLiteral("velto-test://stale") }));
        QCOMPARE(received.size(), 1);
    }

    // A second program on the same data root neither takes the socket over nor removes it.
    void liveSocketIsKept()
    {
        InstanceLink first(root());
        QVERIFY(first.listen());
        {
            InstanceLink second(root());
            QVERIFY(!second.listen());
            QVERIFY(!second.isListening());
        }
        QSignalSpy received(&first, &InstanceLink::received);
        QVERIFY(send({ QStringLiteral("velto-test://first") }));
        QCOMPARE(received.size(), 1);
    }

    // A file at the path that is no socket is not removed.
    void foreignFileIsKept()
    {
        QFile other(socketPath());
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        InstanceLink link(root());
        QVERIFY(!link.listen());
        QVERIFY(QFile::exists(socketPath()));
    }

    // URLs are not handed to a listener of another user (a file put at the guessable path in a
    // shared temporary folder). Needs root to listen as someone else.
    void otherUsersListenerGetsNothing()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to listen as another user");
        const QByteArray path = QFile::encodeName(socketPath());
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Takes every message and answers as the running program would.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
                || ::chmod(path.constData(), 0777) != 0 || ::setuid(65534) != 0 || ::listen(fd, 4) != 0)
                ::_exit(1);
            for (;;) {
                const int peer = ::accept(fd, nullptr, nullptr);
                char buffer[4096];
                if (peer >= 0 && ::read(peer, buffer, sizeof(buffer)) > 0 && ::write(peer, "ok\n", 3) == 3)
                    ::close(peer);
            }
        }
        const auto stop = qScopeGuard([child]() {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        });
        QVERIFY(QTest::qWaitFor([&]() {
            QLocalSocket probe;
            probe.connectToServer(socketPath());
            return probe.waitForConnected(100);
        }, 5000));
        QVERIFY(!send({ QStringLiteral("velto-test://pay/?ret=0") }));
    }

    // A peer that misbehaves is cut off with the reason, nothing it sent is opened, and the
    // program goes on taking URLs.
    void badPeerIsDropped_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray late = "refused the message did not end within 200 ms\n";
        const QByteArray tooLong = "refused a URL longer than 16 KiB\n";
        QTest::newRow("silent") << QByteArray() << late;
        QTest::newRow("message never closed") << QByteArray("velto-test://a\nvelto-test://b\n") << late;
        QTest::newRow("line without end") << QByteArray(64 * 1024, 'a') << tooLong;
        QTest::newRow("line too long")
            << QByteArray("velto-test://a?") + QByteArray(16 * 1024, 'a') + "\n\n" << tooLong;
        QByteArray many;
        for (int i = 0; i < 33; ++i)
            many += "velto-test://n" + QByteArray::number(i) + '\n';
        QTest::newRow("too many URLs") << many + '\n' << QByteArray("refused more than 32 URLs at once\n");
        QTest::newRow("not a URL") << QByteArray("velto-test://a\nno scheme\n\n")
                                   << QByteArray("refused a line that is no URL\n");
    }

    void badPeerIsDropped()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, expected);
        InstanceLink link(root());
        // A silent peer is waited for as long as the test sets (3 s in the program).
        link.setReadTimeout(200);
        QVERIFY(link.listen());
        QSignalSpy received(&link, &InstanceLink::received);
        QLocalSocket peer;
        peer.connectToServer(socketPath());
        QVERIFY(peer.waitForConnected(3000));
        peer.write(data);
        QByteArray answer;
        QVERIFY(QTest::qWaitFor([&]() {
            answer += peer.readAll();
            return peer.state() == QLocalSocket::UnconnectedState;
        }, 10000));
        answer += peer.readAll();
        QCOMPARE(answer, expected);
        QCOMPARE(received.size(), 0);
        QVERIFY(send({ QStringLiteral("velto-test://after") }));
        QCOMPARE(received.size(), 1);
    }

    // A data root deeper than a socket address holds (107 bytes) still has its link.
    void deepDataRootIsLinked()
    {
        QTemporaryDir base;
        QString deep = base.path();
        while (deep.size() < 200)
            deep += QStringLiteral("/a-folder-with-a-long-name");
        QVERIFY(QDir().mkpath(deep));
        QVERIFY(QFile::encodeName(InstanceLink::serverPath(deep)).size() > 107);
        InstanceLink link(deep);
        QVERIFY(link.claim());
        QVERIFY(link.listen());
        QSignalSpy received(&link, &InstanceLink::received);
        QVERIFY(sendTo(deep, { QStringLiteral("velto-test://deep") }));
        QCOMPARE(received.size(), 1);
    }

    // The most a message may hold is taken: 32 lines of exactly 16 KiB.
    void fullMessageIsTaken()
    {
        InstanceLink link(root());
        QVERIFY(link.listen());
        QSignalSpy received(&link, &InstanceLink::received);
        QStringList urls;
        for (int i = 0; i < 32; ++i)
            urls.append(QStringLiteral("velto-test://n/") + QString(16 * 1024 - 17, QLatin1Char('a'))
                + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        QCOMPARE(urls.last().toUtf8().size(), 16 * 1024);
        QVERIFY(send(urls));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().value<QList<QUrl>>().size(), 32);
    }

    // The options let pass as Qt's own are Qt's: a real application object takes each of them out
    // of the command line, in either spelling and with its value, and leaves the URL after it; those
    // the offscreen platform leaves are X11's, which the X11 platform takes. And every option that
    // Qt's help lists is among them, with a value where Qt's has one.
    void qtOptionsAreQts()
    {
        const QStringList listed = qtHelpOptions();
        QVERIFY2(listed.contains(QStringLiteral("platform=")), qPrintable(listed.join(QLatin1Char(' '))));
        const InstanceLink::QtOptions& known = InstanceLink::qtOptions();
        for (const QString& option : listed) {
            const bool valued = option.endsWith(QLatin1Char('='));
            const QString name = valued ? option.chopped(1) : option;
            QVERIFY2((valued ? known.withValue : known.flags).contains(name), qPrintable(option));
        }

        // Each option (with its value) is followed by a URL of its own.
        QList<QStringList> options;
        for (const QString dashes : { "-", "--" }) {
            for (const QString& flag : known.flags)
                options.append({ dashes + flag });
            for (const QString& name : known.withValue)
                options.append({ dashes + name, valueFor(name) });
            for (const QString& prefix : known.withJoinedValue)
                options.append({ dashes + prefix + valueFor(prefix.chopped(1)) });
        }
        const QList<QStringList> leftOffscreen = optionsLeftBy(QStringLiteral("offscreen"), options);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!leftOffscreen.isEmpty());
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is needed to hand X11's options to Qt's X11 platform");
        QProcess server;
        server.start(xvfb, { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("640x480x24") });
        const auto stop = qScopeGuard([&server]() {
            server.terminate();
            server.waitForFinished(5000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 20000);
        display = QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed());
        QList<QStringList> x11;
        for (const QStringList& option : leftOffscreen)
            x11.append(
                option.first().endsWith(QLatin1String("display")) ? QStringList { option.first(), display } : option);
        QStringList leftX11;
        for (const QStringList& option : optionsLeftBy(QStringLiteral("xcb"), x11))
            leftX11.append(option.join(QLatin1Char(' ')));
        QVERIFY2(leftX11.isEmpty(), qPrintable(QStringLiteral("left on X11: ") + leftX11.join(QStringLiteral(", "))));
    }

private:
    // A value each option takes without harm.
    QString valueFor(const QString& name) const
    {
        if (name == QLatin1String("platform"))
            return QStringLiteral("offscreen");
        if (name == QLatin1String("style"))
            return QStringLiteral("fusion");
        if (name == QLatin1String("qmljsdebugger"))
            return QStringLiteral("port:0");
        if (name == QLatin1String("display"))
            return display;
        return QStringLiteral("/nonexistent/velto-test");
    }

    // The options, each followed by a URL, that an application object on the platform leaves in
    // the command line. Fails when it takes a URL or part of an option, or when InstanceLink would
    // not let them all pass.
    QList<QStringList> optionsLeftBy(const QString& platform, const QList<QStringList>& options)
    {
        QStringList arguments { QStringLiteral("velto"), QStringLiteral("-platform"), platform };
        if (platform == QLatin1String("xcb"))
            arguments << QStringLiteral("-display") << display;
        QList<QUrl> urls;
        for (qsizetype i = 0; i < options.size(); ++i) {
            urls.append(QUrl(QStringLiteral("velto-test://after/%1").arg(i)));
            arguments << options.at(i) << urls.last().toString();
        }
        if (InstanceLink::otherArguments(arguments) != QStringList() || InstanceLink::urlArguments(arguments) != urls) {
            QTest::qFail(
                qPrintable(InstanceLink::otherArguments(arguments).join(QLatin1Char(' '))), __FILE__, __LINE__);
            return {};
        }
        QProcess child;
        child.start(
            QCoreApplication::applicationFilePath(), QStringList { QStringLiteral("--qt-takes") } + arguments.mid(1));
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            QTest::qFail(qPrintable(QString::fromLocal8Bit(child.readAllStandardError())), __FILE__, __LINE__);
            return {};
        }
        QStringList left
            = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        left = left.mid(2); // the program and the marker
        QList<QStringList> leftOptions;
        for (qsizetype i = 0; i < options.size(); ++i) {
            if (!left.isEmpty() && left.first() == options.at(i).first()) {
                if (left.mid(0, options.at(i).size()) != options.at(i))
                    break;
                leftOptions.append(options.at(i));
                left = left.mid(options.at(i).size());
            }
            if (left.isEmpty() || left.first() != urls.at(i).toString()) {
                QTest::qFail(qPrintable(QStringLiteral("%1 on %2 took %3").arg(options.at(i).join(QLatin1Char(' ')),
                                 platform, urls.at(i).toString())),
                    __FILE__, __LINE__);
                return {};
            }
            left.removeFirst();
        }
        if (!left.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("left on %1: %2").arg(platform, left.join(QLatin1Char(' ')))),
                __FILE__, __LINE__);
        return leftOptions;
    }

    // The options Qt's help lists (without dashes; "name=" for those with a value).
    static QStringList qtHelpOptions()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--qt-help") });
        if (!child.waitForFinished(30000))
            return {};
        static const QRegularExpression line(QStringLiteral("^  (?:-\\w, )?--([\\w-]+)( <)?"));
        QStringList options;
        for (const QString& text : QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = line.match(text);
            if (match.hasMatch() && !match.captured(1).startsWith(QLatin1String("help")))
                options.append(match.captured(1) + (match.hasCaptured(2) ? QStringLiteral("=") : QString()));
        }
        return options;
    }

    QString root() const { return roots.path(); }
    QString socketPath() const { return InstanceLink::serverPath(root()); }

    static int openDescriptors()
    {
        DIR* folder = ::opendir("/proc/self/fd");
        if (!folder)
            return -1;
        int count = 0;
        while (::readdir(folder))
            ++count;
        ::closedir(folder);
        return count;
    }

    // Sends as a later start would, while this thread's loop serves the link; true once the
    // running side answered.
    bool send(const QStringList& urls, int timeoutMs = 3000) { return sendTo(root(), urls, timeoutMs); }

    bool sendTo(const QString& dataRoot, const QStringList& urls, int timeoutMs = 3000)
    {
        std::atomic<int> result { -1 };
        std::thread later([&]() { result = InstanceLink::sendToRunning(dataRoot, urls, timeoutMs) ? 1 : 0; });
        (void)QTest::qWaitFor([&]() { return result >= 0; }, 10000);
        later.join();
        QCoreApplication::processEvents();
        return result == 1;
    }

    QTemporaryDir runtime;
    QTemporaryDir roots;
    // The X display the X11 options are tried on.
    QString display = QStringLiteral(":0");
};

int main(int argc, char* argv[])
{
    // As a child: an application object takes its options out of this command line, and what is
    // left is printed one a line; or Qt's help lists its own options.
    if (argc > 1 && qstrcmp(argv[1], "--qt-takes") == 0) {
        QApplication app(argc, argv);
        for (const QString& argument : QCoreApplication::arguments())
            std::printf("%s\n", qPrintable(argument));
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--qt-help") == 0) {
        QApplication app(argc, argv);
        QCommandLineParser parser;
        parser.addHelpOption();
        parser.process({ QCoreApplication::applicationFilePath(), QStringLiteral("--help-all") });
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestInstanceLink test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_instancelink.moc"
