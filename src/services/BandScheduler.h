#pragma once

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

// Runs numbered bands of one job across a private worker pool. The calling
// thread works on bands too, so a job finishes even when every worker is busy
// with other callers' jobs (or when the caller is itself a pool thread).
class BandScheduler {
public:
    explicit BandScheduler(int maxWorkers);
    ~BandScheduler();
    BandScheduler(const BandScheduler &) = delete;
    BandScheduler &operator=(const BandScheduler &) = delete;

    // Threads one job may use, the caller included (at least 1).
    int threadCount() const;
    void setThreadCount(int threads);

    // Calls work(band) once for every band in 0 ... bandCount-1 and returns when
    // all have finished. The first exception thrown by a band is rethrown here
    // after the others are done.
    void run(int bandCount, const std::function<void(int band)> &work);

    // The same for bands that cost less run one after another than apart (each band alone
    // recomputes rows of its neighbours). work(first, takeNext) runs from band `first`; at the end
    // of each band it calls takeNext(band), which claims band + 1 when no worker has it yet, and
    // then carries on into it. The first bands claimed lie evenly spaced, so each thread can run
    // a stretch of bands; the rest are taken as workers come free.
    using TakeNext = std::function<bool(int band)>;
    void runChained(int bandCount, const std::function<void(int first, const TakeNext &takeNext)> &work);

private:
    std::unique_ptr<QThreadPool> m_pool;
    std::atomic<int> m_threads;
};
