/*
 * Tests a favourites store that keeps one list of places per type in user defaults, under a key
 * chosen by type. It checks the keys, insertion order and size caps, deletion, damaged stored
 * values, a full disk, and two programs changing the same data root. The executable doubles as its
 * own helper: main checks the first argument, so a test can start this same file as a child that
 * prints the stored lines, applies star and unstar steps, or runs the full-disk steps inside its
 * own small file system. Each test holds a TestHome while it uses the store.
 */
#include "TestHome.h"

#include "config/AppConfig.h"
#include "platform/kit/UserDefaults.h"
#include "store/FavoriteProvider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Sets only uid and a name derived from it, so the tests compare records by uid alone.
PoiInfo poiWithUid(const QString& uid)
{
    PoiInfo poi;
    poi.uid = uid;
    poi.name = QStringLiteral("name of ") + uid;
    return poi;
}

QList<PoiInfo> poisFrom(const QStringList& uids)
{
    QList<PoiInfo> list;
    for (const QString& uid : uids)
        list.append(poiWithUid(uid));
    return list;
}

// For example, numbered("s", 3) gives s0, s1, s2; lists built this way have their oldest entry
// last.
QStringList numbered(const QString& prefix, int count)
{
    QStringList uids;
    for (int i = 0; i < count; ++i)
        uids << prefix + QString::number(i);
    return uids;
}

// The steps that star each uid.
QStringList stars(const QStringList& uids)
{
    // For example, stars({"p0", "p1"}) gives "+p0", "+p1", the step form that changeFavoriteLines
    // reads.
    QStringList steps;
    for (const QString& uid : uids)
        steps << QLatin1Char('+') + uid;
    return steps;
}

// Keeps list order, so comparing its result also checks the order in which entries are stored.
QStringList uidsOf(const QList<PoiInfo>& list)
{
    QStringList uids;
    for (const PoiInfo& poi : list)
        uids << poi.uid;
    return uids;
}

// In a child process: prints the favourite lines as the store reads them.
int printFavoriteLines()
{
    // A store made in this child reads what the file holds, not the parent's memory. A missing
    // list prints as an empty array through value_or.
    const auto list = FavoriteProvider().getFavorites(FavoriteProvider::Buslines);
    QJsonArray out;
    for (const PoiInfo& poi : list.value_or(QList<PoiInfo>())) {
        QJsonObject item = poi.encodeWithCoder();
        // JSON cannot tell a null string from an empty one, so each item carries these flags for
        // the parent to check.
        item.insert(QStringLiteral("cityIsNull"), poi.city.isNull());
        item.insert(QStringLiteral("postcodeIsNull"), poi.postcode.isNull());
        out.append(item);
    }
    // Compact JSON on stdout, which the parent reads with readAllStandardOutput.
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Compact);
    return 0;
}

// In a child process, as a second program on the same data root: stars ("+uid") and unstars
// ("-uid") lines in turn. With "--after FILE" first, it waits for FILE, so that two children start
// their changes together.
int changeFavoriteLines(QStringList steps)
{
    // Polls every millisecond for the file, for up to 30 s. If the file never appears, the changes
    // start anyway once the deadline passes.
    if (steps.size() >= 2 && steps.first() == QLatin1String("--after")) {
        QDeadlineTimer deadline(30000);
        while (!QFile::exists(steps.at(1)) && !deadline.hasExpired())
            QThread::msleep(1);
        // Drops "--after" and the file name, leaving only the steps.
        steps = steps.mid(2);
    }
    FavoriteProvider store;
    for (const QString& step : steps) {
        // The first character is the sign: "+131路" stars "131路", and any other first character
        // unstars.
        const QString uid = step.mid(1);
        const bool done = step.startsWith(QLatin1Char('+'))
            ? store.insertFavorite(poiWithUid(uid), FavoriteProvider::Buslines)
            : store.deleteFavoriteByUid(uid, FavoriteProvider::Buslines);
        // The first step the store refuses ends the child with status 1, which the parent's
        // exit-code check reports.
        if (!done)
            return 1;
    }
    return 0;
}

// Starts this test program as that second program.
// In a child process whose folder is a small file system of its own: a line is starred, the file
// system is filled, and a second star fails without losing the first; once there is room again
// the next star is written, and the failed one does not come back with it. Status 0 when all of
// that holds, else the number of the step that failed.
int starOnFullDisk(const QString& folder)
{
    // The data root must point into the mounted folder before the config is reloaded and the
    // defaults reset, so both are read again from there rather than from their earlier paths.
    qputenv("VELTO_HOME", (folder + QStringLiteral("/home")).toUtf8());
    qputenv("VELTO_PASTEBOARDS", (folder + QStringLiteral("/pasteboards")).toUtf8());
    AppConfig::reload();
    UserDefaults::resetStandardUserDefaults();
    FavoriteProvider store;
    if (!store.insertFavorite(poiWithUid(QStringLiteral("saved")), FavoriteProvider::Buslines))
        return 10;
    const QByteArray filler = QFile::encodeName(folder + QStringLiteral("/filler"));
    // Writes 4096-byte blocks until a write fails; the error left in errno must then be ENOSPC,
    // else step 11, which also covers a failed open.
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const QByteArray block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.constData(), size_t(block.size())) > 0) { }
    if (fd < 0 || errno != ENOSPC)
        return 11;
    ::close(fd);
    const auto uids = [&store] {
        QStringList list;
        for (const PoiInfo& poi : store.getFavorites(FavoriteProvider::Buslines).value_or(QList<PoiInfo>()))
            list.append(poi.uid);
        return list;
    };
    // With the disk full the star must be refused (12), and the store must report its last change
    // as unsaved (13).
    if (store.insertFavorite(poiWithUid(QStringLiteral("lost")), FavoriteProvider::Buslines))
        return 12;
    if (!store.lastChangeUnsaved())
        return 13;
    // The list in memory must still hold only "saved": the failed star does not linger there (14).
    if (uids() != QStringList { QStringLiteral("saved") })
        return 14;
    // Resetting the defaults makes the next read come from the file, which must also hold only
    // "saved" (15).
    UserDefaults::resetStandardUserDefaults();
    if (uids() != QStringList { QStringLiteral("saved") })
        return 15;
    ::unlink(filler.constData());
    // With the filler removed the next star must succeed and be saved (16). Read back from the
    // file, the list is later, saved: newest first, and "lost" does not return (17).
    const bool later = store.insertFavorite(poiWithUid(QStringLiteral("later")), FavoriteProvider::Buslines);
    if (!later || store.lastChangeUnsaved())
        return 16;
    UserDefaults::resetStandardUserDefaults();
    if (uids() != (QStringList { QStringLiteral("later"), QStringLiteral("saved") }))
        return 17;
    return 0;
}

// The child is this same executable with the change flag; its output is forwarded into the test's
// log.
void startOtherProgram(QProcess& other, const QStringList& steps)
{
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(
        QCoreApplication::applicationFilePath(), QStringList { QStringLiteral("--change-favorite-lines") } + steps);
}

} // namespace

class TestFavoriteProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // On a full disk a star is not saved: the log names the cause (no space, the file system's own
    // error, not a lock file), what was saved stays, and nothing of the failed star comes back.
    // The disk is a small tmpfs of the child's own (a user and mount namespace).
    void fullDiskKeepsWhatWasSaved()
    {
        QTemporaryDir folder;
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // unshare -Urm gives the child a user namespace mapping it to root and a mount namespace
        // of its own, so it can mount a 256 KiB tmpfs over the temporary folder without
        // privileges. Inside sh -c, $0 is the folder and $1 the executable. A failed mount exits
        // 77, and exec lets the child's step number become the exit status.
        child.start(QStringLiteral("unshare"),
            { QStringLiteral("-Urm"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$0\" || exit 77; "
                               "exec \"$1\" --star-on-full-disk \"$0\""),
                folder.path(), QCoreApplication::applicationFilePath() });
        // Fails where unshare cannot be started; the test is skipped, not failed.
        if (!child.waitForStarted())
            QSKIP("unshare cannot be started here");
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        if (child.exitCode() == 77)
            QSKIP("no file system of its own can be mounted here (user and mount namespaces)");
        // A non-zero status is the number of the failing step in starOnFullDisk, shown with the
        // child's output.
        QVERIFY2(child.exitCode() == 0, qPrintable(QStringLiteral("step %1:\n%2").arg(child.exitCode()).arg(output)));
        // The expected error text comes from strerror, so the check matches whatever wording the C
        // library gives for ENOSPC.
        QVERIFY2(output.contains(QStringLiteral("cannot change the user defaults"))
                && output.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
            qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("lock file")), qPrintable(output));
    }

    void keyByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("key");
        // Types 0 to 3 each have their own key; every other type, negative ones included, shares
        // "myVLT".
        QTest::newRow("stations") << 0 << "key_favorite_stations";
        QTest::newRow("lines") << 1 << "key_favorite_buslines";
        QTest::newRow("history") << 2 << "key_favorite_historys";
        QTest::newRow("planning places") << 3 << "key_favorite_suggests";
        QTest::newRow("4") << 4 << "myVLT";
        QTest::newRow("5") << 5 << "myVLT";
        QTest::newRow("-1") << -1 << "myVLT";
    }
    void keyByType()
    {
        QFETCH(int, type);
        QFETCH(QString, key);
        QCOMPARE(FavoriteProvider().getKeyByType(type), key);
    }

    // Insertion: replace a known uid in place of moving it, drop the oldest only when full.
    void insertion_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QStringList>("after");

        // An absent list gives no value before the insertion and a one-entry list after it.
        QTest::newRow("first into absent list") << 1 << true << QStringList() << "a" << QStringList { "a" };
        // Inserting b into a, b, c removes the old b and puts the new one first: b, a, c, with the
        // length kept at 3.
        QTest::newRow("known uid replaced, length kept")
            << 1 << false << QStringList { "a", "b", "c" } << "b" << QStringList { "b", "a", "c" };
        // Stations are capped at 50: the 51st insertion drops s49, the last and oldest entry.
        QTest::newRow("51st station drops the oldest")
            << 0 << false << numbered("s", 50) << "new" << (QStringList { "new" } + numbered("s", 49));
        // A known uid removes only its own copy, so s49 moves to the front and no other entry is
        // dropped.
        QTest::newRow("known uid into full list drops only its copy") << 0 << false << numbered("s", 50) << "s49"
                                                                      << (QStringList { "s49" } + numbered("s", 49));
        // Types 2 and 3 are capped at 10.
        QTest::newRow("11th route drops the oldest")
            << 2 << false << numbered("r", 10) << "new" << (QStringList { "new" } + numbered("r", 9));
        QTest::newRow("11th planning place drops the oldest")
            << 3 << false << numbered("p", 10) << "new" << (QStringList { "new" } + numbered("p", 9));
        // Type 7 has no own key and is capped at 50.
        QTest::newRow("other type capped at 50")
            << 7 << false << numbered("x", 50) << "new" << (QStringList { "new" } + numbered("x", 49));
        // An overlong list is not cut to the cap: 13 entries plus one insertion gives 13, new then
        // r0 to r11.
        QTest::newRow("overlong list loses one per insertion")
            << 2 << false << numbered("r", 13) << "new" << (QStringList { "new" } + numbered("r", 12));
        // "AB" does not match "ab", so both are kept.
        QTest::newRow("uid compared with case")
            << 1 << false << QStringList { "ab" } << "AB" << QStringList { "AB", "ab" };
    }
    void insertion()
    {
        QFETCH(int, type);
        QFETCH(bool, absent);
        QFETCH(QStringList, before);
        QFETCH(QString, inserted);
        QFETCH(QStringList, after);

        TestHome home;
        FavoriteProvider store;
        // updateFavorite writes the whole list at once, seeding the state before the insertion.
        if (!absent)
            QVERIFY(store.updateFavorite(poisFrom(before), type));
        QCOMPARE(store.getFavorites(type).has_value(), !absent);

        PoiInfo poi = poiWithUid(inserted);
        poi.address = QStringLiteral("newest");
        QVERIFY(store.insertFavorite(poi, type));

        const auto list = FavoriteProvider().getFavorites(type);
        QVERIFY(list.has_value());
        QCOMPARE(uidsOf(*list), after);
        // The new record takes the first place with its own address; an older copy with the same
        // uid is not kept.
        QCOMPARE(list->first().address, QStringLiteral("newest"));
    }

    void recordsWithoutUidNeverMatch()
    {
        TestHome home;
        FavoriteProvider store;
        // Records without a uid never match one another, so both are kept. Finding or deleting by
        // an empty uid always fails.
        QVERIFY(store.insertFavorite(PoiInfo(), 0));
        QVERIFY(store.insertFavorite(PoiInfo(), 0));
        QCOMPARE(store.getFavorites(0)->size(), 2);
        QVERIFY(!store.isInFavoriteByUid(QString(), 0));
        QVERIFY(!store.deleteFavoriteByUid(QString(), 0));
    }

    void deletion()
    {
        TestHome home;
        FavoriteProvider store;
        auto& defaults = UserDefaults::standardUserDefaults();

        // Nothing stored: NO, and nothing is written.
        QVERIFY(!store.deleteFavoriteByUid(QStringLiteral("a"), 1));
        // The refused delete wrote no key for lines.
        QVERIFY(!defaults.contains(QStringLiteral("key_favorite_buslines")));

        // The list a, b, a holds a duplicate uid. deleteFavorite removes only the first match,
        // leaving b, a.
        QVERIFY(store.updateFavorite(poisFrom({ "a", "b", "a" }), 1));
        QVERIFY(!store.deleteFavoriteByUid(QStringLiteral("zz"), 1));
        QVERIFY(store.isInFavorite(poiWithUid(QStringLiteral("b")), 1));
        QVERIFY(store.deleteFavorite(poiWithUid(QStringLiteral("a")), 1));
        QCOMPARE(uidsOf(*store.getFavorites(1)), (QStringList { "b", "a" }));
        QVERIFY(store.deleteFavoriteByUid(QStringLiteral("b"), 1));
        QVERIFY(store.deleteFavoriteByUid(QStringLiteral("a"), 1));
        // The emptied list stays stored as an empty list, not as nothing.
        QVERIFY(store.getFavorites(1).has_value());
        QVERIFY(store.getFavorites(1)->isEmpty());

        // deleteAll removes the key itself, so reading gives no value, unlike deleting every entry
        // one by one.
        QVERIFY(store.deleteAll(1));
        QVERIFY(!store.getFavorites(1).has_value());
        // Also returns true for a type whose list is absent.
        QVERIFY(store.deleteAll(2)); // holds nothing, still synchronizes
    }

    void damagedValueReadsAsNoList()
    {
        TestHome home;
        // A byte array that is not a stored list reads as no list; the insertion then replaces it
        // with a fresh one.
        UserDefaults::standardUserDefaults().setObject(QByteArray("\x01not an archive"),
            QStringLiteral("key_favorite_stations"));
        FavoriteProvider store;
        QVERIFY(!store.getFavorites(0).has_value());
        QVERIFY(!store.isInFavoriteByUid(QStringLiteral("a"), 0));
        QVERIFY(store.insertFavorite(poiWithUid(QStringLiteral("a")), 0));
        QCOMPARE(uidsOf(*store.getFavorites(0)), QStringList { "a" });
    }

    // Another program on the same data root changes the list after this one has read it; this
    // one's change then starts from what the file holds: it neither drops the other's changes nor
    // brings back what the other removed.
    void twoPrograms_data()
    {
        // before is what this program writes and reads first; otherSteps run in the child
        // afterwards; step is this program's change, with written its expected result.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("otherSteps");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QStringList>("after");

        // This program read an empty list, then the other starred 131路. Starring 222路 keeps both,
        // newest first.
        QTest::newRow("a star in each") << QStringList() << QStringList { "+131路" } << "+222路" << true
                                        << QStringList { "222路", "131路" };
        QTest::newRow("unstar keeps the other's star")
            << QStringList { "a" } << QStringList { "+b" } << "-a" << true << QStringList { "b" };
        QTest::newRow("unstar brings back nothing the other removed")
            << QStringList { "a", "b" } << QStringList { "-a", "+c" } << "-b" << true << QStringList { "c" };
        QTest::newRow("star brings back nothing the other removed")
            << QStringList { "a", "b" } << QStringList { "-a" } << "+c" << true << QStringList { "c", "b" };
        // This program's last read still held a, but the file no longer does, so the unstar
        // returns false and the list is empty.
        QTest::newRow("unstar of what the other removed already")
            << QStringList { "a" } << QStringList { "-a" } << "-a" << false << QStringList();
    }
    void twoPrograms()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, otherSteps);
        QFETCH(QString, step);
        QFETCH(bool, written);
        QFETCH(QStringList, after);

        TestHome home;
        FavoriteProvider store;
        if (!before.isEmpty())
            QVERIFY(store.updateFavorite(poisFrom(before), FavoriteProvider::Buslines));
        // This read happens before the other program changes the file, so the store's last view is
        // out of date when step runs.
        QCOMPARE(uidsOf(store.getFavorites(FavoriteProvider::Buslines).value_or(QList<PoiInfo>())), before);

        QProcess other;
        startOtherProgram(other, otherSteps);
        // Waiting for the child to finish makes its changes come strictly before this program's
        // step.
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);

        const QString uid = step.mid(1);
        const bool done = step.startsWith(QLatin1Char('+'))
            ? store.insertFavorite(poiWithUid(uid), FavoriteProvider::Buslines)
            : store.deleteFavoriteByUid(uid, FavoriteProvider::Buslines);
        QCOMPARE(done, written);
        QCOMPARE(uidsOf(store.getFavorites(FavoriteProvider::Buslines).value_or(QList<PoiInfo>())), after);
        // The file holds it, as a fresh program reads it.
        home.reloadAll();
        QCOMPARE(uidsOf(store.getFavorites(FavoriteProvider::Buslines).value_or(QList<PoiInfo>())), after);
    }

    // Two programs starring lines at the same moment: every star of both is kept.
    void twoProgramsAtOnce()
    {
        TestHome home;
        // Both children wait for this file, so their twenty stars each overlap in time.
        const QString go = home.path() + QStringLiteral("/go");
        const QStringList firstUids = numbered("p", 20);
        const QStringList secondUids = numbered("q", 20);
        QProcess first;
        QProcess second;
        startOtherProgram(first, QStringList { "--after", go } + stars(firstUids));
        startOtherProgram(second, QStringList { "--after", go } + stars(secondUids));
        QVERIFY(first.waitForStarted());
        QVERIFY(second.waitForStarted());
        // Creating the empty file releases both children. The temporary QFile closes at the end of
        // the statement.
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QVERIFY(first.waitForFinished(60000));
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);

        QStringList stored
            = uidsOf(FavoriteProvider().getFavorites(FavoriteProvider::Buslines).value_or(QList<PoiInfo>()));
        // Sorted because the two programs' stars interleave in no fixed order; all 40 uids must be
        // there.
        stored.sort();
        QStringList expected = firstUids + secondUids;
        expected.sort();
        QCOMPARE(stored, expected);
    }

    // What one run stores, a later process reads back: fields, order and mark; no city.
    void roundTripThroughAFreshProcess()
    {
        TestHome home;
        FavoriteProvider store;
        PoiInfo line;
        line.name = QStringLiteral("113路(北站-南塔)");
        line.uid = QStringLiteral("0123456789abcdef01234567");
        line.postcode = QStringLiteral("76543210fedcba9876543210");
        line.setIsMark(true); // a copy made for the store starts unmarked
        // insertBDFavorite stores a copy whose mark starts unset; uid and postcode are kept.
        QVERIFY(store.insertBDFavorite(line, 1));

        PoiInfo place;
        place.name = QStringLiteral("市府广场");
        place.uid = QStringLiteral("p1");
        place.address = QStringLiteral("沈河区");
        place.city = QStringLiteral("沈阳");
        place.phone = QStringLiteral("024-1234");
        place.epoitype = -3;
        place.pt = { 41.80123456789, 123.43987654321 };
        place.setIsMark(true);
        // Inserted after the line, so it comes first in the list, which puts newest entries first.
        QVERIFY(store.insertFavorite(place, 1));

        QProcess child;
        // A separate process reads the list only from the file on the data root.
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--print-favorite-lines") });
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        const QJsonArray items = QJsonDocument::fromJson(child.readAllStandardOutput()).array();
        QCOMPARE(items.size(), 2);

        const QJsonObject first = items.at(0).toObject();
        QCOMPARE(first.value("name").toString(), place.name);
        QCOMPARE(first.value("address").toString(), place.address);
        QCOMPARE(first.value("phone").toString(), place.phone);
        QCOMPARE(first.value("epoitype").toInt(), -3);
        // Exact comparison: the coordinates must come back without rounding.
        QCOMPARE(first.value("latitude").toDouble(), place.pt.latitude);
        QCOMPARE(first.value("longitude").toDouble(), place.pt.longitude);
        QCOMPARE(first.value("isMark").toBool(), true);
        // The city is not stored, so it reads back as null; the postcode was never set.
        QVERIFY(first.value("cityIsNull").toBool());
        QVERIFY(first.value("postcodeIsNull").toBool());

        const QJsonObject second = items.at(1).toObject();
        QCOMPARE(second.value("uid").toString(), line.uid);
        QCOMPARE(second.value("postcode").toString(), line.postcode);
        // The line had no address, so its encoded object has no address field at all.
        QVERIFY(!second.contains("address"));
        QCOMPARE(second.value("isMark").toBool(), false);
    }
};

int main(int argc, char** argv)
{
    // Checks the first argument before any test object exists, so a helper child never runs the
    // tests. The full-disk mode also needs the folder, hence argc > 2.
    if (argc > 1 && std::strcmp(argv[1], "--print-favorite-lines") == 0) {
        QCoreApplication app(argc, argv);
        return printFavoriteLines();
    }
    if (argc > 2 && std::strcmp(argv[1], "--star-on-full-disk") == 0) {
        QCoreApplication app(argc, argv);
        return starOnFullDisk(QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 1 && std::strcmp(argv[1], "--change-favorite-lines") == 0) {
        QCoreApplication app(argc, argv);
        // Drops the program path and the flag, leaving the steps and any "--after FILE".
        return changeFavoriteLines(QCoreApplication::arguments().mid(2));
    }
    // No helper flag: run the test slots as usual.
    QCoreApplication app(argc, argv);
    TestFavoriteProvider test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_favoriteprovider.moc"
