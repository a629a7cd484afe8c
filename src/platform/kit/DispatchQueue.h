#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// A serial queue: one worker thread that runs the blocks handed to it one after another, in the
// order they came. Destroying the queue lets the running block finish, drops the blocks still
// waiting and joins the thread, so no block runs once its owner has gone.
class DispatchQueue {
public:
    explicit DispatchQueue(const QString& label);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    [[nodiscard]] QString label() const { return name; }
    void async(std::function<void()> block);
    // Blocks until every block handed over so far has run (tests and benchmarks).
    void sync();

    // Hands a block to the main thread; it is dropped when context is destroyed first.
    static void asyncMain(QObject* context, std::function<void()> block);

private:
    QString name;
    QThread thread;
    QObject* worker;
    std::shared_ptr<std::atomic_bool> stopping = std::make_shared<std::atomic_bool>(false);
};
