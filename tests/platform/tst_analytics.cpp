/*
 * Checks AnalyticsClient from the outside by reading back the log file it writes. Each test sets
 * up a TestHome, calls the client's static functions, then parses the file with recorded(), which
 * splits each line at tabs into a timestamp, the call and its argument. The tests cover: the
 * configure, version and start lines, with the key absent from the file; the order of page and
 * event lines; flattening of tabs and newlines; capped rotation with owner-only file modes; held
 * lines written when the application object goes; and a log path that is a folder. The held-lines
 * test runs this same executable as a child, and main sends it to holdLinesAndEnd when an
 * environment variable is set.
 */
#include "FileModes.h"
#include "TestHome.h"

#include "platform/analytics/AnalyticsClient.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cstdlib>

namespace {

// The log's lines as (call, argument) pairs.
QList<QPair<QString, QString>> recorded()
{
    QList<QPair<QString, QString>> calls;
    QFile file(AnalyticsClient::logFilePath());
    // A log that cannot be opened gives an empty list, which the size and list comparisons then
    // report.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return calls;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        if (raw.isEmpty())
            continue;
        const QStringList fields = QString::fromUtf8(raw).split(QLatin1Char('\t'));
        // Only a line with exactly three fields and a first field that parses as an ISO date with
        // milliseconds counts as a call. Any other non-empty line is kept whole under "malformed",
        // so comparing against expected pairs fails on it rather than skipping it.
        if (fields.size() == 3 && QDateTime::fromString(fields[0], Qt::ISODateWithMs).isValid())
            calls.append({ fields[1], fields[2] });
        else
            calls.append({ QStringLiteral("malformed"), QString::fromUtf8(raw) });
    }
    return calls;
}

} // namespace

class TestAnalytics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchIsRecordedWithoutTheKey()
    {
        TestHome home;
        const QString key = QStringLiteral("5f3a9c21e8b74d06a1c2e9f7");
        // The empty third argument is expected to show as "channel=none", and the key only as
        // "key=set".
        AnalyticsClient::configure(key, 1, QString());
        AnalyticsClient::setAppVersion(QStringLiteral("2.1"));
        AnalyticsClient::start();
        const auto calls = recorded();
        // One line per call, in call order; the start line repeats the policy and version given
        // before it.
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].first, QStringLiteral("configure"));
        QCOMPARE(calls[0].second, QStringLiteral("key=set policy=1 channel=none"));
        QCOMPARE(calls[1], qMakePair(QStringLiteral("version"), QStringLiteral("2.1")));
        QCOMPARE(calls[2], qMakePair(QStringLiteral("start"), QStringLiteral("policy=1 version=2.1")));
        QFile file(AnalyticsClient::logFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Searches the raw bytes rather than the parsed fields, so the key cannot pass unseen
        // inside a malformed line either.
        QVERIFY(!file.readAll().contains(key.toUtf8()));
    }

    void pagesAndEventsAreRecordedInOrder()
    {
        TestHome home;
        AnalyticsClient::beginLogPageView(QStringLiteral("公交功能详情"));
        AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_REALBUS_CLICK_MAP"));
        AnalyticsClient::endLogPageView(QStringLiteral("公交功能详情"));
        // An endEvent with no matching begin is still expected as a line of its own, in its place.
        AnalyticsClient::endEvent(QStringLiteral("PRAXO_ANALYTICS_MYGOTO_CLICK_HISTORY"));
        AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_LUNBO_PIC%1").arg(0));
        const QList<QPair<QString, QString>> expected {
            { QStringLiteral("pageBegin"), QStringLiteral("公交功能详情") },
            { QStringLiteral("event"), QStringLiteral("PRAXO_ANALYTICS_REALBUS_CLICK_MAP") },
            { QStringLiteral("pageEnd"), QStringLiteral("公交功能详情") },
            { QStringLiteral("endEvent"), QStringLiteral("PRAXO_ANALYTICS_MYGOTO_CLICK_HISTORY") },
            { QStringLiteral("event"), QStringLiteral("PRAXO_ANALYTICS_LUNBO_PIC0") },
        };
        QCOMPARE(recorded(), expected);
    }

    void oddTextsStayOnOneLine()
    {
        TestHome home;
        // The tab and the newline are each expected back as one space, keeping the event on one
        // line with three fields; the empty text gives an empty third field.
        AnalyticsClient::event(QStringLiteral("a\tb\nc"));
        AnalyticsClient::event(QString());
        const auto calls = recorded();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0], qMakePair(QStringLiteral("event"), QStringLiteral("a b c")));
        QCOMPARE(calls[1], qMakePair(QStringLiteral("event"), QString()));
    }

    // The log never grows past its cap: it moves to analytics.log.1 and a new one begins, losing no
    // line of the newest two; both are the owner's only.
    void logIsRotatedAndOwnerOnly()
    {
        TestHome home;
        const QString path = AnalyticsClient::logFilePath();
        // The event name alone is 27 bytes before its number, so 500 lines exceed 13500 bytes, far
        // past the 4096 cap: the log must rotate more than once.
        AnalyticsClient::setMaxLogBytes(4096);
        for (int i = 0; i < 500; ++i)
            AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN_CLICK_%1").arg(i));
        AnalyticsClient::setMaxLogBytes(0);

        const QString older = path + QStringLiteral(".1");
        QVERIFY(QFileInfo(path).size() <= 4096);
        QVERIFY(QFileInfo::exists(older));
        QVERIFY(QFileInfo(older).size() <= 4096);
        // Only one older file is kept, however many rotations happened.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".2")));
        QCOMPARE(FileModes::mode(path), 0600);
        QCOMPARE(FileModes::mode(older), 0600);

        // Takes the number after the last underscore of each line; toInt gives 0 for text that is
        // not a number.
        const auto numbers = [](const QString& file) {
            QList<int> found;
            QFile log(file);
            if (log.open(QIODevice::ReadOnly))
                for (const QByteArray& line : log.readAll().split('\n'))
                    if (!line.isEmpty())
                        found << line.mid(line.lastIndexOf('_') + 1).toInt();
            return found;
        };
        const QList<int> newest = numbers(path);
        const QList<int> before = numbers(older);
        QVERIFY(!newest.isEmpty() && !before.isEmpty());
        QCOMPARE(newest.last(), 499);
        // The older file's last number plus one must be the newest file's first, so no line was
        // lost at the latest rotation; the loop then checks the newest file has no gaps.
        QCOMPARE(before.last() + 1, newest.first());
        for (qsizetype i = 1; i < newest.size(); ++i)
            QCOMPARE(newest.at(i), newest.at(i - 1) + 1);
    }

    // Lines held for a first paint that never came are written when the application object goes,
    // while the configuration that says where the log is still exists: the program itself does
    // this in a process of its own, which then ends without running any static destructor.
    void heldLinesAreWrittenWhenTheApplicationGoes()
    {
        TestHome home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTO_TEST_HELD_LINES"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Starts this same binary; the environment variable makes main run holdLinesAndEnd instead
        // of the tests.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // Exit code 0 comes from the child's std::_Exit(0), so a crash while the application
        // object goes fails here.
        QCOMPARE(child.exitCode(), 0);
        const QList<QPair<QString, QString>> expected { { QStringLiteral("event"),
            QStringLiteral("PRAXO_ANALYTICS_HELD") } };
        QCOMPARE(recorded(), expected);
    }

    void anUnwritableLogIsIgnored()
    {
        TestHome home;
        // A folder where the file should be: the call must neither fail nor crash.
        QVERIFY(QDir().mkpath(AnalyticsClient::logFilePath()));
        AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN"));
        QVERIFY(QFileInfo(AnalyticsClient::logFilePath()).isDir());
    }
};

// The child of heldLinesAreWrittenWhenTheApplicationGoes: holds a line, lets the application
// object go, and ends at once.
int holdLinesAndEnd(int argc, char* argv[])
{
    {
        // Scoped so that app is destroyed at the closing brace, before the process ends.
        QCoreApplication app(argc, argv);
        // Holding comes before the event, so the event is kept in memory instead of written at
        // once.
        AnalyticsClient::holdLines();
        AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_HELD"));
    }
    // std::_Exit skips static destructors and atexit handlers, so the line can reach the log only
    // through app's destruction above.
    std::_Exit(0);
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("VELTO_TEST_HELD_LINES"))
        return holdLinesAndEnd(argc, argv);
    QCoreApplication app(argc, argv);
    TestAnalytics test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_analytics.moc"
