#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

// The one way the application runs work off the UI thread. Every job and every hand-back it
// sends is counted until it is over (a job until it returns, a hand-back until it has run or been
// dropped), so tests and quit can wait for the whole application to be idle.
namespace BackgroundTask {

// Holds one count of pending work while it lives.
class Pending
{
public:
    Pending();
    ~Pending();
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;
};

// Work started and not yet over.
int pendingCount();

// Delivers hand-backs until no work is pending. UI thread (tests, quit).
void waitForIdle();

// Runs `job` on `pool`.
void start(QThreadPool *pool, std::function<void()> job);

// Runs `done` on the UI thread. Any thread.
void post(std::function<void()> done);

// Runs `done` on the UI thread, unless `context` is gone by then. Any thread: the pointer is
// only looked at on the UI thread.
template <typename T>
void handBack(const QPointer<T> &context, std::function<void()> done)
{
    post([context, done = std::move(done)] {
        if (context)
            done();
    });
}

// Runs `work` on `pool` and hands its result to `done` on the UI thread, unless `context` is
// gone by then.
template <typename Work, typename Done>
void run(QThreadPool *pool, QObject *context, Work work, Done done)
{
    QPointer<QObject> guard(context);
    start(pool, [guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<decltype(work())>(work());
        handBack(guard, [done, result] { done(*result); });
    });
}

} // namespace BackgroundTask
