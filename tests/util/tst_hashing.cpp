/*
 * Checks the MD5, SHA-1 and URL-encoding helpers against fixed expected strings, fed row by row
 * through Qt Test data tables.
 */
#include "util/MExtens.h"
#include "util/WXUtil.h"

#include <QtTest>

class TestHashing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void digests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("md5");
        QTest::newRow("empty") << "" << "D41D8CD98F00B204E9800998ECF8427E";
        QTest::newRow("password") << "123456" << "E1DB6F0379E148A24BE84916D1457BD0";
        QTest::newRow("chinese as utf-8") << "沈阳" << "BE57FEE22B93AC3145DF2E17E1E5EE1B";
    }
    void digests()
    {
        QFETCH(QString, text);
        QFETCH(QString, md5);
        // Both MD5 helpers must give the same uppercase hexadecimal text, so the non-ASCII row
        // also checks that both hash the same UTF-8 bytes.
        QCOMPARE(WXUtil::md5(text), md5);
        QCOMPARE(MExtens::MD5(text), md5);
    }

    void sha1IsLowerCase()
    {
        // SHA-1 is expected in lowercase, unlike the uppercase MD5 digests above, so callers
        // cannot compare the two formats directly.
        QCOMPARE(WXUtil::sha1(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
        QCOMPARE(WXUtil::sha1(QStringLiteral("沈阳")), QStringLiteral("2e2e7310ac7e5cec05754c244f301bf8023e7707"));
    }

    void urlEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        // Only letters, digits and -._~ pass through unchanged; every other byte, % itself
        // included, becomes %XX with uppercase hex digits.
        QTest::newRow("blank and slash") << "a b/c" << "a%20b%2Fc";
        QTest::newRow("unreserved stay") << "AZaz09-._~" << "AZaz09-._~";
        QTest::newRow("reserved all escaped") << "!*'();:@&=+$,/?%#[]"
                                              << "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D";
        // Non-ASCII text is escaped byte by byte in UTF-8, so two characters of three bytes each
        // give six escapes.
        QTest::newRow("chinese, three bytes each") << "沈阳" << "%E6%B2%88%E9%98%B3";
        QTest::newRow("empty") << "" << "";
    }
    void urlEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(MExtens::URLEncoding(text), encoded);
    }
};

QTEST_GUILESS_MAIN(TestHashing)
#include "tst_hashing.moc"
