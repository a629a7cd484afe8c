#include "platform/kit/DispatchQueue.h"

#include <QAtomicInt>
#include <QMutex>
#include <QSemaphore>
#include <QtTest>

#include <thread>

class TestDispatchQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Blocks run one after another, in the order given, on one thread that is not the main one;
    // a block handed back to the main thread runs there.
    void serialOnOneWorkerThread()
    {
        DispatchQueue queue(QStringLiteral("com.marlix.rtd"));
        QList<int> order;
        QSet<QThread*> threads;
        for (int i = 0; i < 50; ++i) {
            queue.async([&, i] {
                order << i;
                threads << QThread::currentThread();
            });
        }
        queue.sync();
        QList<int> expected;
        for (int i = 0; i < 50; ++i)
            expected << i;
        QCOMPARE(order, expected);
        QCOMPARE(threads.size(), 1);
        QVERIFY(!threads.contains(QThread::currentThread()));

        QObject context;
        bool ranOnMain = false;
        queue.async([&] {
            DispatchQueue::asyncMain(
                &context, [&] { ranOnMain = QThread::currentThread() == QCoreApplication::instance()->thread(); });
        });
        QTRY_VERIFY(ranOnMain);
    }

    // Destroying the queue waits for the running block and drops the waiting ones; a block handed
    // to the main thread for a context that is gone is dropped.
    void destructionDropsWaitingBlocks()
    {
        QAtomicInt ran = 0;
        QSemaphore release;
        // Lets the running block finish only once the queue's destruction has begun; releasing it
        // before would let the worker start on the waiting blocks first.
        std::thread releaser;
        {
            QSemaphore started;
            DispatchQueue queue(QStringLiteral("q"));
            queue.async([&] {
                started.release();
                release.acquire();
                ran.fetchAndAddOrdered(1);
            });
            for (int i = 0; i < 10; ++i)
                queue.async([&] { ran.fetchAndAddOrdered(100); });
            started.acquire();
            releaser = std::thread([&] {
                QThread::msleep(200);
                release.release();
            });
        }
        releaser.join();
        QCOMPARE(ran.loadAcquire(), 1);

        bool called = false;
        {
            auto* context = new QObject;
            DispatchQueue::asyncMain(context, [&] { called = true; });
            delete context;
        }
        QCoreApplication::processEvents(); // everything posted so far has run
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestDispatchQueue)
#include "tst_dispatchqueue.moc"
