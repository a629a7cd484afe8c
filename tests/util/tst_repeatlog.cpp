// The log of warnings that may repeat without end: once, then the count of its repeats.
#include "LogCapture.h"

#include "util/RepeatLog.h"

#include <QtTest>

#include <memory>

namespace {
// A run ends after this long without its line (2 s in the application).
constexpr int kQuietMs = 100;
} // namespace

class TestRepeatLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A run of the same line: logged once, its repeats counted, the count logged once it has
    // stayed away for the quiet window; after that it is logged again.
    void runIsLoggedOnceWithItsCount()
    {
        LogCapture log;
        RepeatLog repeats(kQuietMs);
        QVERIFY(!repeats.repeats(QStringLiteral("refused")));
        repeats.warn(QStringLiteral("refused"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(repeats.repeats(QStringLiteral("refused")));
        QVERIFY(!repeats.repeats(QStringLiteral("other")));
        QCOMPARE(log.lines, QStringList { QStringLiteral("refused") });
        QTRY_COMPARE(log.lines, (QStringList { QStringLiteral("refused"), QStringLiteral("refused (3 more times)") }));
        QVERIFY(!repeats.repeats(QStringLiteral("refused")));
        repeats.warn(QStringLiteral("refused"));
        QCOMPARE(log.lines.size(), 3);
        QCOMPARE(log.lines.last(), QStringLiteral("refused"));
    }

    // Lines of one key are one run (a page's messages of one source); a line logged alone gives no
    // count; the runs still open when the log goes give theirs.
    void keyedRunsAndTheEnd()
    {
        LogCapture log;
        auto repeats = std::make_unique<RepeatLog>(kQuietMs);
        repeats->warn(QStringLiteral("message 1"), QStringLiteral("source"));
        QVERIFY(repeats->repeats(QStringLiteral("source")));
        QVERIFY(!repeats->repeats(QStringLiteral("message 1")));
        repeats->warn(QStringLiteral("alone"));
        repeats.reset();
        QCOMPARE(log.lines,
            (QStringList { QStringLiteral("message 1"), QStringLiteral("alone"),
                QStringLiteral("message 1 (1 more times)") }));
    }
};

QTEST_MAIN(TestRepeatLog)
#include "tst_repeatlog.moc"
