/*
 * Tests how MQuellor keeps one identifier in the user defaults and in numbered pasteboard slots
 * named slotPrefix plus a number. The tests cover its forty-hex-digit shape, the record written to
 * a slot, reuse on later runs, recovery from slots when the defaults are gone, damaged slots and
 * an opt-out record. init gives every test a new TestHome and a cleared run cache. newRun clears
 * the cache and reloads the defaults between two calls within one test. Slots are inspected as
 * files in AppConfig::pasteboardDir().
 */
#include "TestHome.h"

#include "config/AppConfig.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/UserDefaults.h"
#include "store/MQuellor.h"

#include <QtTest>

namespace {

// Forty lowercase hex digits; the forty-zero opt-out answer also has this shape.
const QRegularExpression kIdentifierShape(QStringLiteral("^[0-9a-f]{40}$"));

QString slot(int n)
{
    return MQuellor::slotPrefix + QString::number(n);
}

QVariantMap slotRecord(int n)
{
    const auto pasteboard = Pasteboard::pasteboardWithName(slot(n), false);
    // With false a missing slot is not created and comes back null. That gives an empty map here,
    // so value() on it yields empty strings.
    return pasteboard ? MQuellor::_getDictFromPasteboard(*pasteboard) : QVariantMap();
}

QStringList slotFiles()
{
    return QDir(AppConfig::pasteboardDir()).entryList(QDir::Files, QDir::Name);
}

void copyFixture(const QString& name)
{
    // Copies every file of one fixture folder into the pasteboard folder, so a test starts with
    // slots already filled. A failing QVERIFY returns only from this helper, not from the test.
    const QDir from(QStringLiteral(VELTO_TEST_DATA "/quellor/") + name);
    for (const QString& file : from.entryList(QDir::Files))
        QVERIFY(QFile::copy(from.filePath(file), AppConfig::pasteboardDir() + QLatin1Char('/') + file));
}

// A new run of the application: the run cache and the loaded defaults are gone.
void newRun(TestHome& home)
{
    MQuellor::resetRunCache();
    home.reloadAll();
}

} // namespace

class TestMQuellor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        home = std::make_unique<TestHome>();
        MQuellor::resetRunCache();
    }
    void cleanup() { home.reset(); }

    void firstRunOnAnEmptyMachine()
    {
        const QString identifier = MQuellor::getQuellor();
        QVERIFY(kIdentifierShape.match(identifier).hasMatch());
        // Exactly one slot file: a first run on an empty machine writes slot 0 only.
        QCOMPARE(slotFiles().size(), 1);
        const QVariantMap inSlot = slotRecord(0);
        QCOMPARE(inSlot.value("VLTQuellor").toString(), identifier);
        QCOMPARE(inSlot.value("Quellor_slot").toString(), slot(0));
        QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(inSlot.value("Quellor_guuid").toString())
                    .hasMatch());
        // The creation time is stored as a date-time value, not as text.
        QCOMPARE(inSlot.value("Quellor_createdTS").typeId(), QMetaType::QDateTime);

        // The defaults are reloaded before reading, so the check sees what was saved rather than
        // what is held in memory.
        home->reloadAll();
        const QVariantMap local = UserDefaults::standardUserDefaults().objectForKey("VLTQuellor").toMap();
        QCOMPARE(local.value("VLTQuellor").toString(), identifier);
        QCOMPARE(local.value("Quellor_slot").toString(), slot(0));
    }

    void laterRunsReadOnly()
    {
        const QString identifier = MQuellor::getQuellor();
        // The raw bytes of slot 0 show that a later run leaves the item untouched, not just its
        // decoded fields.
        const QByteArray before
            = Pasteboard::pasteboardWithName(slot(0), false)->dataForPasteboardType(MQuellor::itemType);
        newRun(*home);
        QCOMPARE(MQuellor::getQuellor(), identifier);
        QCOMPARE(slotFiles().size(), 1);
        QCOMPARE(Pasteboard::pasteboardWithName(slot(0), false)->dataForPasteboardType(MQuellor::itemType), before);

        // The own slot vanished and is the first free one: recreated with the record.
        Pasteboard::removePasteboardWithName(slot(0));
        newRun(*home);
        QCOMPARE(MQuellor::getQuellor(), identifier);
        QCOMPARE(slotRecord(0).value("VLTQuellor").toString(), identifier);
    }

    void secondCallOfARunReadsNothing()
    {
        // Within one run the identifier comes from the run cache. Both stored copies are removed,
        // yet valueWithError still returns it, and no slot is recreated.
        const QString identifier = MQuellor::getQuellor();
        UserDefaults::standardUserDefaults().removeObjectForKey("VLTQuellor");
        Pasteboard::removePasteboardWithName(slot(0));
        QCOMPARE(MQuellor::valueWithError(), identifier);
        QCOMPARE(slotFiles().size(), 0);
    }

    // Defaults wiped while slots 0 and 1 hold A and slot 2 holds B: A is adopted and a new record
    // goes into slot 3, the first free one.
    void reinstallAdoptsTheMostFrequent()
    {
        copyFixture(QStringLiteral("reinstall"));
        const QString a = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa0000000a");
        // a sits in two slots and b in one, so a is adopted; slot 2 still holds b afterwards.
        QCOMPARE(MQuellor::getQuellor(), a);
        QCOMPARE(slotRecord(3).value("VLTQuellor").toString(), a);
        QCOMPARE(slotRecord(3).value("Quellor_slot").toString(), slot(3));
        QCOMPARE(
            slotRecord(2).value("VLTQuellor").toString(), QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb0000000b"));
        home->reloadAll();
        QCOMPARE(
            UserDefaults::standardUserDefaults().objectForKey("VLTQuellor").toMap().value("VLTQuellor").toString(), a);
    }

    // A wiped data root keeps the identifier: the pasteboards live elsewhere.
    void wipedDataRootKeepsTheIdentifier()
    {
        const QString identifier = MQuellor::getQuellor();
        QVERIFY(QDir(AppConfig::dataRoot()).removeRecursively());
        newRun(*home);
        // The defaults really are empty, so the identifier can only come from the slots.
        QVERIFY(!UserDefaults::standardUserDefaults().contains("VLTQuellor"));
        QCOMPARE(MQuellor::getQuellor(), identifier);
    }

    // Slots whose item is damaged, not a record, or has no identifier count as free.
    void damagedSlotsAreFree()
    {
        copyFixture(QStringLiteral("damaged"));
        // Slots 0 and 1 decode to empty maps, so slot 0 is the first free slot and receives the
        // new record.
        QVERIFY(MQuellor::_getDictFromPasteboard(*Pasteboard::pasteboardWithName(slot(0), false)).isEmpty());
        QVERIFY(MQuellor::_getDictFromPasteboard(*Pasteboard::pasteboardWithName(slot(1), false)).isEmpty());
        const QString identifier = MQuellor::getQuellor();
        QVERIFY(kIdentifierShape.match(identifier).hasMatch());
        QCOMPARE(slotRecord(0).value("VLTQuellor").toString(), identifier);
    }

    void optedOut()
    {
        auto& defaults = UserDefaults::standardUserDefaults();
        // The defaults' app_guuid matches the record's Quellor_guuid, and the record carries an
        // opt-out time. With that record in slot 0, getQuellor answers forty zeros.
        defaults.setObject(QStringLiteral("44444444-4444-4444-4444-444444444444"), "app_guuid");
        auto pasteboard = Pasteboard::pasteboardWithName(slot(0), true);
        MQuellor::_setDict({ { "VLTQuellor", QStringLiteral("cccccccccccccccccccccccccccccccc0000000c") },
                               { "Quellor_guuid", QStringLiteral("44444444-4444-4444-4444-444444444444") },
                               { "Quellor_optOutTS", QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC) } },
            *pasteboard);
        QCOMPARE(MQuellor::getQuellor(), QString(40, QLatin1Char('0')));
        // A round trip through archive and unarchive keeps the opt-out time as the same UTC
        // date-time.
        QCOMPARE(MQuellor::unarchive(MQuellor::archive(slotRecord(0))).value("Quellor_optOutTS").toDateTime(),
            QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    }

    void freshIdentifiers()
    {
        const QString one = MQuellor::_getQuellor();
        QVERIFY(kIdentifierShape.match(one).hasMatch());
        // Each call makes a new identifier, so two calls differ.
        QVERIFY(one != MQuellor::_getQuellor());
    }

    void pasteboardNamesStayInTheirFolder()
    {
        // A name with parent-directory parts still becomes a single file in the pasteboard folder
        // and reads back under the same name.
        auto pasteboard = Pasteboard::pasteboardWithName(QStringLiteral("../../escape"), true);
        QVERIFY(pasteboard);
        QVERIFY(pasteboard->setData("x", QStringLiteral("t")));
        QCOMPARE(slotFiles().size(), 1);
        QCOMPARE(Pasteboard::pasteboardWithName(QStringLiteral("../../escape"), false)->dataForPasteboardType("t"),
            QByteArray("x"));
        QVERIFY(!Pasteboard::pasteboardWithName(QStringLiteral("missing"), false));
    }

private:
    std::unique_ptr<TestHome> home;
};

QTEST_GUILESS_MAIN(TestMQuellor)
#include "tst_mquellor.moc"
