/*
 * Posts each block as a queued call to a QObject that lives on the worker thread, whose event loop
 * runs the calls one by one in arrival order.
 */
#include "platform/kit/DispatchQueue.h"

#include <QCoreApplication>
#include <QSemaphore>

DispatchQueue::DispatchQueue(const QString& label)
    : name(label)
    , worker(new QObject)
{
    thread.setObjectName(label);
    // Queued calls run on the thread their receiver lives on, so moving the worker is what puts
    // the blocks on this thread.
    worker->moveToThread(&thread);
    thread.start();
}

DispatchQueue::~DispatchQueue()
{
    // The thread's event loop would still run the waiting blocks before it ends: they check this.
    stopping->store(true);
    thread.quit();
    thread.wait();
    delete worker;
}

void DispatchQueue::async(std::function<void()> block)
{
    QMetaObject::invokeMethod(
        worker,
        [stop = stopping, block = std::move(block)] {
            if (!stop->load())
                block();
        },
        Qt::QueuedConnection);
}

void DispatchQueue::sync()
{
    QSemaphore done;
    // Released only after every block posted before it has run; a call made from the worker thread
    // itself would never return.
    async([&done] { done.release(); });
    done.acquire();
}

void DispatchQueue::asyncMain(QObject* context, std::function<void()> block)
{
    QMetaObject::invokeMethod(context, std::move(block), Qt::QueuedConnection);
}
