#include "platform/kit/InstanceLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

#include <csignal>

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
            QCOMPARE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                QStringList { QFileInfo(socketPath()).fileName() });

            QSignalSpy received(&link, &InstanceLink::received);
            QVERIFY(send({ QStringLiteral("velto-test://pay/?ret=0"), QStringLiteral("velto-test://b?x=%E4%B8%AD") }));
            QCOMPARE(received.size(), 1);
            const auto urls = received.first().first().value<QList<QUrl>>();
            QCOMPARE(urls, (QList<QUrl> { QUrl(QStringLiteral("velto-test://pay/?ret=0")),
                               QUrl(QStringLiteral("velto-test://b?x=%E4%B8%AD")) }));
        }
        QVERIFY(!QFile::exists(socketPath()));
        QVERIFY(!send({ QStringLiteral("velto-test://pay/?ret=0") }));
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

    // A peer that misbehaves is cut off without an answer, nothing it sent is opened, and the
    // program goes on taking URLs.
    void badPeerIsDropped_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("silent") << QByteArray();
        QTest::newRow("message never closed") << QByteArray("velto-test://a\nvelto-test://b\n");
        QTest::newRow("line without end") << QByteArray(64 * 1024, 'a');
        QTest::newRow("line too long") << QByteArray("velto-test://a?") + QByteArray(16 * 1024, 'a') + "\n\n";
        QByteArray many;
        for (int i = 0; i < 33; ++i)
            many += "velto-test://n" + QByteArray::number(i) + '\n';
        QTest::newRow("too many URLs") << many + '\n';
        QTest::newRow("not a URL") << QByteArray("velto-test://a\nno scheme\n\n");
    }

    void badPeerIsDropped()
    {
        QFETCH(QByteArray, data);
        InstanceLink link(root());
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
        QVERIFY(answer.isEmpty());
        QCOMPARE(received.size(), 0);
        QVERIFY(send({ QStringLiteral("velto-test://after") }));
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

private:
    QString root() const { return roots.path(); }
    QString socketPath() const { return InstanceLink::serverPath(root()); }

    // Sends as a later start would, while this thread's loop serves the link; true once the
    // running side answered.
    bool send(const QStringList& urls)
    {
        std::atomic<int> result { -1 };
        std::thread later([&]() { result = InstanceLink::sendToRunning(root(), urls) ? 1 : 0; });
        (void)QTest::qWaitFor([&]() { return result >= 0; }, 10000);
        later.join();
        QCoreApplication::processEvents();
        return result == 1;
    }

    QTemporaryDir runtime;
    QTemporaryDir roots;
};

QTEST_GUILESS_MAIN(TestInstanceLink)
#include "tst_instancelink.moc"
