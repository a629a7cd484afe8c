// The saved-accounts store (user.sqlite) and the read-bulletins store (gonggao.sqlite): what each
// operation leaves in the file, values with quotes, a fresh file, and files SQLite cannot read.
#include "TestHome.h"

#include "config/AppConfig.h"
#include "store/FmdbHelper.h"
#include "store/GonggaoHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Builds one account in the shape that insert and update take: the keys phonenum, password and
// time. The update1 and delete1 rows pass smaller maps with just the keys those operations read.
QVariantMap account(const QString& phone, const QString& hash, const QString& time)
{
    return { { QStringLiteral("phonenum"), phone }, { QStringLiteral("password"), hash },
        { QStringLiteral("time"), time } };
}

// The rows as "phone hash time", in store order.
QStringList rowsOf(FmdbHelper& store)
{
    QStringList rows;
    // Joining with single spaces lets one QStringList comparison check every value and the row
    // order at once. A missing key gives an empty string, which would show as a doubled space in a
    // failure message.
    for (const QVariantMap& row : store.chaxunzhanghao())
        rows << row.value(QStringLiteral("phonenum")).toString() + QLatin1Char(' ')
                + row.value(QStringLiteral("password")).toString() + QLatin1Char(' ')
                + row.value(QStringLiteral("time")).toString();
    return rows;
}

// Two distinct password values, so a row can show whether update replaced the stored one or kept
// it.
const QString hashA = QStringLiteral("E10ADC3949BA59ABBE56E057F20F883E");
const QString hashB = QStringLiteral("25F9E794323B453885F5181F1B624D0B");

// Keeps only the permission bits (st_mode & 0777), so a file compares equal to mode_t(0600)
// without its file-type bits. A path that stat cannot reach gives 0, which matches none of the
// modes the tests expect.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

} // namespace

// Each test function builds its own stores. The data-driven ones run once per row, with the
// documents folder emptied by init before each row.
class TestLocalStores : public QObject {
    Q_OBJECT
private:
    TestHome home;

private Q_SLOTS:
    // Runs before every test function and every data row. Folders are removed recursively as well
    // as files, so nothing one case leaves there, including a folder standing where a database
    // file goes, reaches the next case.
    void init()
    {
        QDir documents(AppConfig::documentsDir());
        for (const QString& name : documents.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFileInfo entry(documents.filePath(name));
            if (entry.isDir())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    // Each row: the rows stored first, one operation, what insert answers, the rows afterwards.
    void accountOperations_data()
    {
        // before is loaded with insert before the operation runs. inserted is compared only when
        // the operation is insert.
        QTest::addColumn<QList<QVariantMap>>("before");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QVariantMap>("argument");
        QTest::addColumn<bool>("inserted");
        QTest::addColumn<QStringList>("after");

        // Every row starts from an empty table, one or two. This way the expected after list can
        // be written out in full.
        const QList<QVariantMap> one { account("13800000001", hashA, "100") };
        const QList<QVariantMap> two { account("13800000001", hashA, "100"), account("13800000002", hashB, "200") };
        QTest::newRow("insert into a fresh table")
            << QList<QVariantMap>() << "insert" << account("13800000001", hashA, "100") << true
            << QStringList { "13800000001 " + hashA + " 100" };
        QTest::newRow("insert of a saved number is refused and keeps the row")
            << one << "insert" << account("13800000001", hashB, "300") << false
            << QStringList { "13800000001 " + hashA + " 100" };
        QTest::newRow("insert appends in store order")
            << one << "insert" << account("13800000002", hashB, "200") << true
            << QStringList { "13800000001 " + hashA + " 100", "13800000002 " + hashB + " 200" };
        // The second row already holds hashB, so the first row's move from hashA 100 to hashB 300
        // is what shows the update and that the other row is untouched.
        QTest::newRow("update replaces hash and time of that number only")
            << two << "update" << account("13800000001", hashB, "300") << false
            << QStringList { "13800000001 " + hashB + " 300", "13800000002 " + hashB + " 200" };
        QTest::newRow("update1 refreshes the time and keeps the hash")
            << two << "update1" << QVariantMap { { "phonenum", "13800000002" }, { "time", "400" } } << false
            << QStringList { "13800000001 " + hashA + " 100", "13800000002 " + hashB + " 400" };
        QTest::newRow("update1 of an unsaved number changes nothing")
            << one << "update1" << QVariantMap { { "phonenum", "13900000000" }, { "time", "400" } } << false
            << QStringList { "13800000001 " + hashA + " 100" };
        QTest::newRow("delete1 removes that row")
            << two << "delete1" << QVariantMap { { "phonenum", "13800000001" } } << false
            << QStringList { "13800000002 " + hashB + " 200" };
    }
    void accountOperations()
    {
        QFETCH(QList<QVariantMap>, before);
        QFETCH(QString, operation);
        QFETCH(QVariantMap, argument);
        QFETCH(bool, inserted);
        QFETCH(QStringList, after);

        // The table is created before the seed rows go in. The QVERIFY on each seed stops the case
        // at a failed seed, instead of letting it surface later as a wrong after list.
        FmdbHelper store;
        store.creatPersonTable();
        for (const QVariantMap& row : before)
            QVERIFY(store.insert(row));
        // Only insert reports a result. update, update1 and delete1 are judged purely by the rows
        // left afterwards. Any operation name other than the first three falls through to delete1
        // with the phonenum value.
        if (operation == QLatin1String("insert"))
            QCOMPARE(store.insert(argument), inserted);
        else if (operation == QLatin1String("update"))
            store.update(argument);
        else if (operation == QLatin1String("update1"))
            store.update1(argument);
        else
            store.delete1(argument.value(QStringLiteral("phonenum")).toString());
        QCOMPARE(rowsOf(store), after);
        // A second store on the same file reads the same rows.
        FmdbHelper other;
        QCOMPARE(rowsOf(other), after);
    }

    // update1 on a number with no row must still emit the success info message. ignoreMessage
    // fails the test if that exact message never arrives, so the log reflects that the statement
    // ran, not that a row changed.
    void updateLogsSuccessAlsoWithoutARow()
    {
        FmdbHelper store;
        store.creatPersonTable();
        QTest::ignoreMessage(QtInfoMsg, "success to update db table");
        store.update1(QVariantMap { { "phonenum", "13900000000" }, { "time", "1" } });
    }

    // The phone value carries a quote, a closing parenthesis and a statement separator, and uid
    // mixes single and double quotes. Both must come back exactly as given, with the table still
    // in place. The inner block destroys the first helpers before a second pair reads the files.
    void quotesAreStoredIntact()
    {
        const QString phone = QStringLiteral("138'); DROP TABLE user_msg; --");
        const QString uid = QStringLiteral("n'1\" OR '1'='1");
        {
            FmdbHelper accounts;
            accounts.creatPersonTable();
            QVERIFY(accounts.insert(account(phone, hashA, "1")));
            accounts.update(account(phone, hashB, "2"));
            GonggaoHelper bulletins;
            bulletins.creatGonggaoTable();
            bulletins.insertGonggaoId(uid);
            bulletins.insertGonggaoId(QStringLiteral("plain"));
        }
        FmdbHelper accounts;
        QCOMPARE(rowsOf(accounts), QStringList { phone + " " + hashB + " 2" });
        GonggaoHelper bulletins;
        // The order is the insertion order: uid first, then plain.
        QCOMPARE(bulletins.selectGonggaoId(), (QStringList { uid, QStringLiteral("plain") }));
    }

    // The second insert of 7 is refused with the error message, so 7 is stored once and 3 follows
    // it. The raw query through db() reads the kanguo column, which selectGonggaoId does not
    // return, and requires "yes" on every stored row.
    void bulletinMarkedTwiceKeepsOneRow()
    {
        GonggaoHelper store;
        store.creatGonggaoTable();
        QCOMPARE(store.selectGonggaoId(), QStringList());
        QTest::ignoreMessage(QtInfoMsg, "success to insert db table");
        store.insertGonggaoId(QStringLiteral("7"));
        QTest::ignoreMessage(QtInfoMsg, "error when insert db table");
        store.insertGonggaoId(QStringLiteral("7"));
        store.insertGonggaoId(QStringLiteral("3"));
        QCOMPARE(store.selectGonggaoId(), (QStringList { "7", "3" }));
        // The query result is checked for being set before it is dereferenced.
        const auto rows = store.db()->executeQuery(QStringLiteral("SELECT kanguo FROM gonggao_msg"));
        QVERIFY(rows);
        for (const QVariantMap& row : *rows)
            QCOMPARE(row.value(QStringLiteral("kanguo")).toString(), QStringLiteral("yes"));
    }

    // A server's id decides what goes into the file: one of 1.8 MB (or just over the bound) is
    // not stored, one at the bound is.
    void overlongBulletinIdIsNotStored()
    {
        GonggaoHelper store;
        store.creatGonggaoTable();
        // Holds maxIdLength sevens. One more character gives the over-bound id whose warning names
        // 65 characters, so the expected message ties maxIdLength to 64.
        const QString atBound(GonggaoHelper::maxIdLength, QLatin1Char('7'));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bulletin id of 65 characters")));
        store.insertGonggaoId(atBound + QLatin1Char('7'));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("bulletin id of 1800000 characters")));
        store.insertGonggaoId(QString(1800000, QLatin1Char('x')));
        store.insertGonggaoId(atBound);
        QCOMPARE(store.selectGonggaoId(), QStringList { atBound });
        // A stored 1,800,000-character id would push the file far past 64 KiB. On failure the
        // message shows the actual size.
        QVERIFY2(QFileInfo(GonggaoHelper::databasePath()).size() < 64 * 1024,
            qPrintable(QString::number(QFileInfo(GonggaoHelper::databasePath()).size())));
    }

    // The screens that only read (login, home) never create the table: the first operation on a
    // fresh file, whichever it is, finds it, and logs nothing.
    void firstOperationOnAFreshFile_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("read the accounts") << "read accounts";
        QTest::newRow("save an account") << "save account";
        QTest::newRow("read the read bulletins") << "read bulletins";
        QTest::newRow("mark a bulletin read") << "mark bulletin";
    }
    void firstOperationOnAFreshFile()
    {
        QFETCH(QString, operation);
        // The pattern matches any text, so any warning fails the case; that is how "logs nothing"
        // is checked. Info messages are not covered, which is why the mark case still declares its
        // expected info line. Neither create method is called here.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        FmdbHelper accounts;
        GonggaoHelper bulletins;
        if (operation == QLatin1String("read accounts")) {
            QCOMPARE(accounts.chaxunzhanghao(), QList<QVariantMap>());
        } else if (operation == QLatin1String("save account")) {
            QVERIFY(accounts.insert(account("13800000001", hashA, "1")));
            QCOMPARE(rowsOf(accounts), QStringList { "13800000001 " + hashA + " 1" });
        } else if (operation == QLatin1String("read bulletins")) {
            QCOMPARE(bulletins.selectGonggaoId(), QStringList());
        } else {
            QTest::ignoreMessage(QtInfoMsg, "success to insert db table");
            bulletins.insertGonggaoId(QStringLiteral("7"));
            QCOMPARE(bulletins.selectGonggaoId(), QStringList { "7" });
        }
    }

    void freshFilesAreOwnerOnly()
    {
        // umask(0) clears the process mask, so the 0600 checked below must come from the stores
        // themselves and not from a restrictive mask. Reading accounts before creating the table
        // covers a first open that comes from a read.
        const mode_t oldMask = ::umask(0);
        FmdbHelper accounts;
        QCOMPARE(accounts.chaxunzhanghao(), QList<QVariantMap>());
        accounts.creatPersonTable();
        QCOMPARE(accounts.chaxunzhanghao(), QList<QVariantMap>());
        GonggaoHelper bulletins;
        bulletins.creatGonggaoTable();
        QCOMPARE(bulletins.selectGonggaoId(), QStringList());
        ::umask(oldMask);
        QCOMPARE(modeOf(FmdbHelper::databasePath()), mode_t(0600));
        QCOMPARE(modeOf(GonggaoHelper::databasePath()), mode_t(0600));
    }

    void existingFileBecomesOwnerOnly()
    {
        {
            FmdbHelper accounts;
            accounts.creatPersonTable();
            QVERIFY(accounts.insert(account("13800000001", hashA, "1")));
        }
        // The file is widened to 0644 after it was written. Reopening it must keep the existing
        // row and narrow the mode back to 0600.
        QVERIFY(QFile::setPermissions(FmdbHelper::databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        FmdbHelper accounts;
        QCOMPARE(accounts.chaxunzhanghao().size(), 1);
        QCOMPARE(modeOf(FmdbHelper::databasePath()), mode_t(0600));
    }

    // Files SQLite cannot use: the stores answer empty, refuse writes, log, and leave the file.
    void unusableFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("directory");
        QTest::newRow("not a database") << QByteArray("this is not a database file\n").repeated(200) << false;
        // The explicit length keeps the embedded zero bytes that would otherwise end the literal.
        // The content begins like a SQLite header but is far shorter than a full one.
        QTest::newRow("a database header cut short") << QByteArray("SQLite format 3\0\x10\0", 19) << false;
        QTest::newRow("a folder in its place") << QByteArray() << true;
    }
    void unusableFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, directory);
        for (const QString& path : { FmdbHelper::databasePath(), GonggaoHelper::databasePath() }) {
            if (directory) {
                QVERIFY(QDir().mkpath(path));
                // The folder is given 0750 so the end of the test can check that the stores left
                // its mode alone.
                QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                        | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(content);
            }
        }
        // The anchored pattern requires the warning to begin with "cannot open" or "cannot read"
        // and to name user.sqlite. Either verb is accepted for all three rows.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^cannot (open|read) the database .*user\\.sqlite")));
        FmdbHelper accounts;
        accounts.creatPersonTable();
        // Every call after the failed open must be harmless: insert answers false, the updates
        // change nothing, the read is empty and db() gives a null value.
        QVERIFY(!accounts.insert(account("13800000001", hashA, "1")));
        accounts.update(account("13800000001", hashA, "1"));
        accounts.update1(account("13800000001", hashA, "1"));
        QCOMPARE(accounts.chaxunzhanghao(), QList<QVariantMap>());
        QVERIFY(!accounts.db());

        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^cannot (open|read) the database .*gonggao\\.sqlite")));
        GonggaoHelper bulletins;
        bulletins.creatGonggaoTable();
        bulletins.insertGonggaoId(QStringLiteral("1"));
        QCOMPARE(bulletins.selectGonggaoId(), QStringList());

        // Only the accounts file is read back, and it must hold exactly the bytes written before
        // the stores opened it.
        if (!directory) {
            QFile file(FmdbHelper::databasePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        } else {
            // Left as it is: only a file is made owner-only.
            QCOMPARE(modeOf(FmdbHelper::databasePath()), mode_t(0750));
            QCOMPARE(modeOf(GonggaoHelper::databasePath()), mode_t(0750));
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalStores)
#include "tst_localstores.moc"
