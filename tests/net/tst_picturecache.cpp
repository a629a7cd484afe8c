#include "net/PictureBackOff.h"
#include "net/PictureCache.h"

#include <QtTest>

// What the image loader keeps: decoded pictures within their memory, and the addresses that failed.
class TestPictureCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each letter asks for a picture (10 x 10, 400 bytes) in a cache of three; a picture not kept
    // is decoded and offered to the cache. The misses are the decodings.
    void keptPictures_data()
    {
        QTest::addColumn<QString>("asks");
        QTest::addColumn<QString>("misses");
        QTest::newRow("within the memory: decoded once") << "ABC ABC ABC" << "ABC";
        // A least-recently-used cache would let each go just before it comes round again: ABCDE
        // ABCDE ABCDE.
        QTest::newRow("more in turn than the memory holds: those kept stay kept") << "ABCDE ABCDE ABCDE"
                                                                                   << "ABCDE AB AB";
        QTest::newRow("a picture asked for the first time takes the least recently used place")
            << "ABC ABC D D" << "ABC D";
        // A returns while B and C have been used since A's previous ask: it takes no place until it
        // is asked for again after them.
        QTest::newRow("a picture asked for again takes only places unused since") << "ABC ABC D A A A B"
                                                                                  << "ABC D A A B";
    }
    void keptPictures()
    {
        QFETCH(QString, asks);
        QFETCH(QString, misses);
        QImage picture(10, 10, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        PictureCache cache(3 * picture.sizeInBytes());
        QString decoded;
        for (const QChar ask : asks) {
            if (ask == QLatin1Char(' '))
                continue;
            if (cache.find(ask).isNull()) {
                decoded += ask;
                cache.insert(ask, picture);
            }
        }
        QCOMPARE(decoded, QString(misses).remove(QLatin1Char(' ')));
    }

    void pictureLargerThanTheMemoryIsNotKept()
    {
        QImage small(10, 10, QImage::Format_ARGB32);
        small.fill(Qt::red);
        PictureCache cache(small.sizeInBytes());
        QVERIFY(cache.insert(QStringLiteral("small"), small));
        QVERIFY(!cache.insert(QStringLiteral("large"), QImage(20, 20, QImage::Format_ARGB32)));
        QVERIFY(!cache.peek(QStringLiteral("small")).isNull());
    }

    // A failed address waits 30 s, then twice as long after each failure in a row, up to 30 min; a
    // picture that comes ends the waiting.
    void failedAddressesWaitLongerEachTime()
    {
        const QString url = QStringLiteral("http://127.0.0.1/a.png");
        const QString other = QStringLiteral("http://127.0.0.1/b.png");
        PictureBackOff backOff;
        QVERIFY(backOff.mayFetch(url, 0));
        qint64 now = 1000;
        qint64 wait = PictureBackOff::firstWaitMs;
        for (int failure = 1; failure <= 12; ++failure) {
            backOff.failed(url, now);
            QVERIFY2(!backOff.mayFetch(url, now + wait - 1), qPrintable(QString::number(failure)));
            QVERIFY(backOff.mayFetch(url, now + wait));
            QVERIFY(backOff.mayFetch(other, now));
            now += wait;
            wait = std::min(2 * wait, PictureBackOff::longestWaitMs);
        }
        QCOMPARE(wait, PictureBackOff::longestWaitMs);
        backOff.failed(url, now);
        backOff.succeeded(url);
        QVERIFY(backOff.mayFetch(url, now));
        backOff.failed(url, now);
        QVERIFY(backOff.mayFetch(url, now + PictureBackOff::firstWaitMs));
    }
};

QTEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
